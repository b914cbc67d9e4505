// The window backend module's one entry.
#include "presenters/window/WindowPlatform.h"

extern "C" __attribute__((visibility("default"))) presenters::window::WindowPresenter* ZyphWindowBackend(int version) {
    if (version != presenters::window::kWindowBackendVersion) return nullptr;
    // One for the process; never destroyed, so nothing of SDL is torn down under the exit.
    static auto* presenter = new presenters::window::WindowPlatform();
    return presenter;
}
