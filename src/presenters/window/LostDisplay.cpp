#include "presenters/window/LostDisplay.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace presenters::window {

namespace {

void (*onLost)() = nullptr;

int DisplayLost(Display*) {
    onLost();
    return 0;  // not reached: Xlib would end the process on return
}

}  // namespace

bool CatchLostDisplay(void (*lost)()) {
    // The Xlib SDL already uses, if it does: nothing is loaded for it.
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return false;
    auto* setHandler = reinterpret_cast<decltype(&XSetIOErrorHandler)>(::dlsym(x11, "XSetIOErrorHandler"));
    if (!setHandler) return false;
    onLost = lost;
    setHandler(DisplayLost);
    return true;
}

}  // namespace presenters::window
