#include "presenters/window/LostDisplay.h"

#include <X11/X.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace presenters::window {

namespace {

void (*onLost)() = nullptr;

int DisplayLost(Display*) {
    onLost();
    return 0;  // not reached: Xlib would end the process on return
}

// A request that named a resource the server no longer has: the window (destroyed by
// another client: xdotool windowclose, xkill's cousins) or one of its pixmaps, contexts or
// shared-memory images. The window cannot be drawn again; the run ends as if hung up.
// Other refusals (a focus or a mode the window manager will not give) leave the window
// as it was, and the run goes on.
bool ResourceGone(unsigned char code) {
    switch (code) {
    case BadWindow:
    case BadDrawable:
    case BadPixmap:
    case BadGC:
    case BadCursor:
    case BadColor:
    case BadFont:
    case BadIDChoice: return true;
    default: return false;
    }
}

int ProtocolError(Display*, XErrorEvent* error) {
    if (ResourceGone(error->error_code)) onLost();
    return 0;
}

}  // namespace

bool CatchLostDisplay(void (*lost)()) {
    // The Xlib SDL already uses, if it does: nothing is loaded for it.
    void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return false;
    auto* setIoHandler = reinterpret_cast<decltype(&XSetIOErrorHandler)>(::dlsym(x11, "XSetIOErrorHandler"));
    auto* setHandler = reinterpret_cast<decltype(&XSetErrorHandler)>(::dlsym(x11, "XSetErrorHandler"));
    if (!setIoHandler || !setHandler) return false;
    onLost = lost;
    setIoHandler(DisplayLost);
    // SDL's own handlers, set around the requests it expects to fail, put this one back.
    setHandler(ProtocolError);
    return true;
}

}  // namespace presenters::window
