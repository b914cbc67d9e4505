#include "loader/BackendModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "loader/SignalsBlocked.h"

namespace pc {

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

}  // namespace

void* LoadBackendModule(const BackendModuleName& name, const std::string& folder,
                        const std::function<void*(void* entry)>& take, std::string& error) {
    error = std::string(name.file) + " was not found";
    for (const std::string& path : ModulePaths(name, folder)) {
        if (::access(path.c_str(), F_OK) != 0) continue;
        void* handle;
        {
            // Library constructors may start threads; they must not take the program's signals.
            SignalsBlocked blocked;
            handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
        if (!handle) {
            error = ::dlerror();
            continue;
        }
        void* entry = ::dlsym(handle, name.entry);
        if (void* taken = entry ? take(entry) : nullptr) return taken;
        error = path + " is not this program's " + std::string(name.file);
        ::dlclose(handle);
    }
    return nullptr;
}

}  // namespace pc
