#include "loader/BackendModule.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/SignalsBlocked.h"

namespace loader {

namespace {

std::string ExecutableFolder() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

std::vector<std::string> ModulePaths(const BackendModuleName& name, const std::string& folder) {
    const std::string file(name.file);
    if (!folder.empty()) return {folder + "/" + file};
    const std::string exe = ExecutableFolder();
    if (exe.empty()) return {};
    return {exe + "/" + file, exe + "/" + std::string(name.fromBin) + "/" + file};
}

// Whether the owner is the group's one member: a user's private group, which Debian's
// umask of 002 leaves writable on everything its users make, lets no one else write.
bool GroupOfOwnerAlone(uid_t owner, gid_t gid) {
    const struct passwd* user = ::getpwuid(owner);
    const struct group* group = user ? ::getgrgid(gid) : nullptr;
    if (!group) return false;
    const std::string name = user->pw_name;
    bool ownerIn = user->pw_gid == gid;
    for (char** member = group->gr_mem; *member; ++member) {
        if (name != *member) return false;
        ownerIn = true;
    }
    if (!ownerIn) return false;
    bool alone = true;
    ::setpwent();
    while (const struct passwd* other = ::getpwent()) alone = alone && (other->pw_gid != gid || other->pw_uid == owner);
    ::endpwent();
    return alone;
}

// Whoever may change a file or its folder decides what runs inside this process: only root
// and the user running the program may.
bool OwnedSafely(const struct stat& st) {
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & S_IWOTH) != 0) return false;
    return (st.st_mode & S_IWGRP) == 0 || GroupOfOwnerAlone(st.st_uid, st.st_gid);
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The loader maps every loadable segment of the file; a file cut short inside one faults
// on first touch, inside dlopen, so it is refused before that.
bool HoldsEverySegment(int fd, off_t size) {
    Elf64_Ehdr header;
    if (::pread(fd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) return false;
    // Another class or byte order is dlopen's to refuse, with its own reason.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr)) return true;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        const off_t at = static_cast<off_t>(header.e_phoff + i * sizeof segment);
        if (::pread(fd, &segment, sizeof segment, at) != static_cast<ssize_t>(sizeof segment)) return false;
        if (segment.p_type != PT_LOAD) continue;
        if (segment.p_offset > static_cast<std::uint64_t>(size) ||
            segment.p_filesz > static_cast<std::uint64_t>(size) - segment.p_offset)
            return false;
    }
    return true;
}

bool HasElfMagic(int fd) {
    unsigned char magic[SELFMAG];
    return ::pread(fd, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) &&
           std::memcmp(magic, ELFMAG, SELFMAG) == 0;
}

std::string Reason(int error) { return std::strerror(error); }

// The module at `path` opened for loading, once the file it names (its symlinks resolved)
// and the folder that holds it pass; -1, with the reason, when they do not. The file is
// loaded through this descriptor, so what was checked is what is mapped.
int OpenTrusted(const std::string& path, std::string& error) {
    const std::string real = RealPath(path);
    if (real.empty()) {
        error = path + " could not be opened: " + Reason(errno);
        return -1;
    }
    struct stat folder;
    if (::stat(real.substr(0, real.rfind('/') + 1).c_str(), &folder) != 0 || !OwnedSafely(folder)) {
        error = path + " is refused: its folder may be changed by other users";
        return -1;
    }
    // Without waiting: a FIFO in the module's place would hold the run in the open until
    // someone opened its other end. What it is, is then asked of what was opened.
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = path + " could not be opened: " + Reason(errno);
        return -1;
    }
    struct stat file;
    if (::fstat(fd, &file) != 0) {
        error = path + " could not be opened: " + Reason(errno);
    } else if (S_ISDIR(file.st_mode)) {
        error = path + " is refused: it is a folder, not a module";
    } else if (!S_ISREG(file.st_mode)) {
        error = path + " is refused: it is not a regular file";
    } else if (!OwnedSafely(file)) {
        error = path + " is refused: it may be changed by other users";
    } else if (!HasElfMagic(fd)) {
        error = path + " is refused: it is not a shared object (no ELF header)";
    } else if (!HoldsEverySegment(fd, file.st_size)) {
        error = path + " is cut short";
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

// dlopen's reason names the descriptor's path it was given; the user knows the file.
std::string DlopenReason(const std::string& path, const std::string& through) {
    const char* said = ::dlerror();
    std::string reason = said ? said : "it could not be loaded";
    if (reason.compare(0, through.size(), through) == 0) reason.erase(0, through.size());
    if (reason.compare(0, 2, ": ") == 0) reason.erase(0, 2);
    return path + " could not be loaded: " + reason;
}

}  // namespace

void* LoadBackendModule(const BackendModuleName& name, const std::string& folder,
                        const std::function<void*(void* entry)>& take, std::string& error) {
    error = std::string(name.file) + " was not found";
    for (const std::string& path : ModulePaths(name, folder)) {
        if (::access(path.c_str(), F_OK) != 0) continue;
        const int fd = OpenTrusted(path, error);
        if (fd < 0) continue;
        const std::string through = "/proc/self/fd/" + std::to_string(fd);
        void* handle;
        {
            // Library constructors may start threads; they must not take the program's signals.
            os::SignalsBlocked blocked;
            handle = ::dlopen(through.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
        if (!handle) error = DlopenReason(path, through);
        ::close(fd);
        if (!handle) continue;
        void* entry = ::dlsym(handle, name.entry);
        if (void* taken = entry ? take(entry) : nullptr) return taken;
        error = path + " is not this program's " + std::string(name.file);
        ::dlclose(handle);
    }
    return nullptr;
}

}  // namespace loader
