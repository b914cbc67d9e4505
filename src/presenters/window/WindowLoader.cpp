/*
 * Gives the shared module loader the window backend's names and a callback that asks the module's
 * entry for a presenter of this build's version.
 */
#include "presenters/window/WindowLoader.h"

#include "loader/BackendModule.h"

namespace presenters::window {

WindowPresenter* LoadWindowBackend(const std::string& folder, std::string& error) {
    static constexpr loader::BackendModuleName kName{kWindowBackendFile, ZYPH_BACKEND_FROM_BIN, kWindowBackendEntry};
    // The cast must name WindowPresenter, the exact pointer type the lambda turns into void*.
    return static_cast<WindowPresenter*>(loader::LoadBackendModule(
        kName, folder,
        [](void* entry) -> void* { return reinterpret_cast<WindowBackendEntry>(entry)(kWindowBackendVersion); },
        error));
}

}  // namespace presenters::window
