#include "pc/window/WindowLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "pc/sound/SignalsBlocked.h"

namespace pc::window {

namespace {

std::string ExecutableFolder() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

// Absolute paths only, as for the sound backend: what is loaded is what was built or
// installed with this program, never something found along the library search path.
std::vector<std::string> BackendPaths(const std::string& folder) {
    if (!folder.empty()) return {folder + "/" + kWindowBackendFile};
    const std::string exe = ExecutableFolder();
    if (exe.empty()) return {};
    return {exe + "/" + kWindowBackendFile, exe + "/" + ZYPH_BACKEND_FROM_BIN + "/" + kWindowBackendFile};
}

}  // namespace

WindowPresenter* LoadWindowBackend(const std::string& folder, std::string& error) {
    error = std::string(kWindowBackendFile) + " was not found";
    for (const std::string& path : BackendPaths(folder)) {
        if (::access(path.c_str(), F_OK) != 0) continue;
        // Library constructors may start threads; they must not take the program's signals.
        void* handle;
        {
            sound::SignalsBlocked blocked;
            handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
        if (!handle) {
            error = ::dlerror();
            continue;
        }
        auto entry = reinterpret_cast<WindowBackendEntry>(::dlsym(handle, kWindowBackendEntry));
        // Ours is never closed: the window system's threads stay valid to the end.
        if (WindowPresenter* presenter = entry ? entry(kWindowBackendVersion) : nullptr) return presenter;
        error = path + " is not this program's window backend";
        ::dlclose(handle);
    }
    return nullptr;
}

}  // namespace pc::window
