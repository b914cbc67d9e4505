#include "pc/DosFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/Cp437.h"
#include "pc/Utf8.h"
#include "pc/Platform.h"

namespace pc {

namespace {

struct ErrnoCode {
    int error;
    std::uint16_t code;
};

// What the host says, as DOS and the runtime would have said it.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, 3},   {ENOTDIR, 3}, {ENAMETOOLONG, 3},
    {EMFILE, 4},   {ENFILE, 4},
    {EACCES, 5},   {EPERM, 5},   {EISDIR, 5},       {ETXTBSY, 5},
    {ELOOP, 5},  // a symlink where a file is written
    {EROFS, 150},
    {ENXIO, 152},  {ENODEV, 152},
    {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101},
};
constexpr std::uint16_t kGeneralFailure = 162;
constexpr std::uint16_t kInvalidHandle = 6;
constexpr std::uint16_t kAccessDenied = 5;

// Every open is made without waiting: a FIFO with no reader fails at once (ENXIO) instead
// of holding the run until someone opens its other end, and a serial line does not wait
// for its carrier. The flag is taken off again once the file is open, so writes to a slow
// reader wait as DOS's would. Nothing opened here becomes the controlling terminal.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

void SetNonBlocking(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return;
    const int wanted = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (wanted != flags) ::fcntl(fd, F_SETFL, wanted);
}

// A regular file opened for writing is held while it is open, so that a second run in the
// same folder is refused it instead of cutting it short under the first. The lock belongs
// to the open file and goes with it, at the close or however the process ends. A file
// system that keeps no locks is written unlocked.
std::uint16_t HoldForWriting(int fd) {
    int held;
    do {
        held = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (held != 0 && errno == EINTR);
    return held != 0 && errno == EWOULDBLOCK ? kAccessDenied : 0;
}

// An existing file about to be written from its start: refused when read-only or held by
// another run, emptied when it is a regular file (a FIFO or a device has nothing to empty).
std::uint16_t ReplaceContents(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return DosFiles::CodeForErrno(errno);
    if (!S_ISREG(st.st_mode)) return 0;
    if ((st.st_mode & S_IWUSR) == 0) return kAccessDenied;
    if (const std::uint16_t code = HoldForWriting(fd); code != 0) return code;
    if (::ftruncate(fd, 0) != 0) return DosFiles::CodeForErrno(errno);
    return 0;
}

}  // namespace

std::uint16_t DosFiles::CodeForErrno(int error) {
    for (const ErrnoCode& e : kErrnoCodes)
        if (e.error == error) return e.code;
    return kGeneralFailure;
}

DosFiles::DosFiles(Platform& platform) : platform_(platform), directoryFd_(AT_FDCWD) { hostFds_.fill(-1); }

DosFiles::~DosFiles() { CloseAll(); }

int DosFiles::FreeHandle() const {
    for (int h = kFirstFileHandle; h < kMaxHandles; ++h)
        if (hostFds_[h] < 0) return h;
    return -1;
}

// A call a signal cut short is made again, as DOS never saw signals; but not once the
// host has told the run to end: that signal is the end, and trying again would hold it up.
bool DosFiles::Retry() const { return errno == EINTR && !platform_.EndRequested(); }

int DosFiles::OpenHost(const std::string& path, int flags) const {
    int fd;
    do {
        fd = ::openat(directoryFd_, path.c_str(), flags | kOpenFlags, 0666);
    } while (fd < 0 && Retry());
    return fd;
}

DosResult DosFiles::Create(std::string_view name) {
    const int slot = FreeHandle();
    if (slot < 0) return {4, 0};
    if (name.empty()) return {3, 0};
    const std::string path(name);
    // Made exclusively first, so that a file made here is never mistaken for an older one:
    // a umask may well leave a new file without its owner's write permission. O_EXCL also
    // never follows a symlink, dangling or not.
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = OpenHost(path, O_WRONLY | O_CREAT | O_EXCL);
        if (fd >= 0) {
            // Another run may have opened it between the making and now, and holds it then.
            if (const std::uint16_t code = HoldForWriting(fd); code != 0) {
                ::close(fd);
                return {code, 0};
            }
            break;
        }
        if (errno != EEXIST) break;
        // An existing file is emptied, as DOS does, but never through a symlink: in a folder
        // others may write to, a link planted in the answer file's place would have the run
        // empty and write whatever it points at, or make a file where it points. A link is
        // refused (ELOOP) as DOS refuses a read-only file. A file removed between the two
        // tries is made again by the next round.
        fd = OpenHost(path, O_WRONLY | O_NOFOLLOW);
        if (fd >= 0) {
            // Checked on the file opened, not on the name, and before anything is cut.
            if (const std::uint16_t code = ReplaceContents(fd); code != 0) {
                ::close(fd);
                return {code, 0};
            }
            break;
        }
        if (errno != ENOENT) break;
    }
    if (fd < 0) return {CodeForErrno(errno), 0};
    SetNonBlocking(fd, false);
    hostFds_[slot] = fd;
    return {0, static_cast<std::uint16_t>(slot)};
}

DosResult DosFiles::Open(std::string_view name) {
    const int slot = FreeHandle();
    if (slot < 0) return {4, 0};
    const std::string path = FindHostPath(name);
    if (path.empty()) return {2, 0};  // file not found
    const int fd = OpenHost(path, O_RDONLY);
    if (fd < 0) return {CodeForErrno(errno), 0};
    // A FIFO or a terminal would give what someone else sends, whenever they send it.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {kAccessDenied, 0};
    }
    SetNonBlocking(fd, false);
    hostFds_[slot] = fd;
    return {0, static_cast<std::uint16_t>(slot)};
}

DosResult DosFiles::Read(std::uint16_t handle, std::uint8_t* data, std::size_t count) {
    if (handle >= kMaxHandles || hostFds_[handle] < 0) return {kInvalidHandle, 0};
    if (count > 0xFFFF) count = 0xFFFF;  // one DOS read moves at most 64 KB - 1
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(hostFds_[handle], data + done, count - done);
        if (n > 0) { done += static_cast<std::size_t>(n); continue; }
        if (n == 0) break;
        if (Retry()) continue;
        return {CodeForErrno(errno), static_cast<std::uint16_t>(done)};
    }
    return {0, static_cast<std::uint16_t>(done)};
}

DosResult DosFiles::Write(std::uint16_t handle, const std::uint8_t* data, std::size_t count) {
    if (handle >= kMaxHandles || hostFds_[handle] < 0) return {kInvalidHandle, 0};
    const int fd = hostFds_[handle];
    std::size_t done = 0;
    while (done < count) {
        // Once the run is ending, a reader that takes nothing (a FIFO's, a stopped
        // terminal's) must not keep it from ending: what it will not take now is refused.
        if (platform_.EndRequested()) SetNonBlocking(fd, true);
        const ssize_t n = ::write(fd, data + done, count - done);
        if (n > 0) { done += static_cast<std::size_t>(n); continue; }
        if (n == 0) break;
        if (Retry()) continue;
        const std::uint16_t code = CodeForErrno(errno);
        // A full disk is no error to DOS: it reports the bytes it took, and the runtime
        // makes the short count its "disk write error".
        if (code == 101) break;
        return {code, static_cast<std::uint16_t>(done)};
    }
    if (done < count) return {101, static_cast<std::uint16_t>(done)};
    return {0, static_cast<std::uint16_t>(done)};
}

DosResult DosFiles::Close(std::uint16_t handle) {
    if (handle >= kMaxHandles || hostFds_[handle] < 0) return {kInvalidHandle, 0};
    const int fd = hostFds_[handle];
    hostFds_[handle] = -1;
    // Linux releases the descriptor even when close reports an error; a late write-back
    // failure (NFS, a quota) still counts as the close failing.
    if (::close(fd) != 0 && errno != EINTR) return {CodeForErrno(errno), 0};
    return {0, 0};
}

void DosFiles::CloseAll() {
    for (int& fd : hostFds_)
        if (fd >= 0) { ::close(fd); fd = -1; }
}

std::string Cp437NameToUtf8(std::string_view name) {
    std::string out;
    for (const char c : name) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    return out;
}

std::string DosFiles::FindHostPath(std::string_view name) const {
    if (name.empty()) return {};
    struct stat st;
    const std::string raw(name);
    if (::fstatat(directoryFd_, raw.c_str(), &st, 0) == 0) return raw;
    const std::string utf8 = Cp437NameToUtf8(name);
    if (::fstatat(directoryFd_, utf8.c_str(), &st, 0) == 0) return utf8;
    return {};
}

}  // namespace pc
