/*
 * Loads the window backend through the shared module loader; the lambda casts the untyped entry
 * back and passes this program's version, which a mismatched module answers with null.
 */
#include "presenters/window/WindowLoader.h"

#include "loader/BackendModule.h"

namespace pc::window {

WindowPresenter* LoadWindowBackend(const std::string& folder, std::string& error) {
    static constexpr BackendModuleName kName{kWindowBackendFile, ZYPH_BACKEND_FROM_BIN, kWindowBackendEntry};
    return static_cast<WindowPresenter*>(LoadBackendModule(
        kName, folder,
        [](void* entry) -> void* { return reinterpret_cast<WindowBackendEntry>(entry)(kWindowBackendVersion); },
        error));
}

}  // namespace pc::window
