/*
 * Probes the X and Wayland displays named in the environment and turns the answers into a driver
 * list, with a reason for each refusal. ChooseVideoDrivers takes its candidates from
 * SDL_VIDEODRIVER, or else from which display variables are set, and passes them to WaylandLacks
 * or XLacks. Both return an empty string for a usable display, otherwise the end of a sentence
 * that WaylandName or XName begins. A probe closes its own connection before it returns, so
 * nothing is kept between calls.
 */
#include "presenters/window/DisplayChoice.h"

#include <X11/Xlib.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace presenters::window {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Empty items are dropped: "a,,b" gives a and b, and an empty list gives no parts. Spaces are
// kept, so " x11" would not match x11.
std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at) parts.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    return parts;
}

std::string WaylandName() {
    const std::string named = Env("WAYLAND_DISPLAY");
    return "the Wayland display " + (named.empty() ? std::string("wayland-0") : named);
}

std::string XName() {
    const std::string named = Env("DISPLAY");
    return named.empty() ? std::string("the X display (DISPLAY)") : "the X display " + named;
}

struct Globals {
    bool seat = false, compositor = false, shm = false, shell = false;
};

// Runs inside the roundtrip in WaylandLacks; it only notes which interfaces are announced and
// binds none of them.
void Global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, "wl_seat") == 0) g->seat = true;
    if (std::strcmp(interface, "wl_compositor") == 0) g->compositor = true;
    if (std::strcmp(interface, "wl_shm") == 0) g->shm = true;
    if (std::strcmp(interface, "xdg_wm_base") == 0) g->shell = true;
}

void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}

// Empty when the compositor has what a window of ours needs; else what it lacks.
std::string WaylandLacks() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return std::string("cannot be reached: ") + std::strerror(errno);
    Globals globals;
    static const wl_registry_listener listener = {Global, GlobalRemoved};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    // The roundtrip returns once the compositor has handled the registry request, so the globals
    // it has are announced by then and the flags can be judged.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!answered) return "does not answer";
    if (!globals.seat) return "has no seat, so nothing could be typed";
    if (!globals.compositor || !globals.shm) return "offers no surfaces to draw on";
    if (!globals.shell) return "has no desktop shell (xdg_wm_base) to show windows";
    return "";
}

// Xlib, in the process already for SDL: a display that answers here is one SDL can open.
std::string XLacks() {
    // XOpenDisplay(nullptr) reads the same variable; testing it first tells an unset DISPLAY from
    // a server that does not answer.
    if (Env("DISPLAY").empty()) return "is not set";
    Display* display = XOpenDisplay(nullptr);
    if (!display) return "cannot be reached: no X server answers there, or it refuses the connection";
    XCloseDisplay(display);
    return "";
}

void Say(std::string& why, const std::string& what) { why += (why.empty() ? "" : "; ") + what; }

}  // namespace

std::string ChooseVideoDrivers(std::string& why) {
    std::string asked = Env("SDL_VIDEODRIVER");
    if (asked.empty()) {
        // Every Wayland desktop sets DISPLAY as well, for Xwayland: Wayland first there.
        const bool wayland = !Env("WAYLAND_DISPLAY").empty(), x11 = !Env("DISPLAY").empty();
        // With neither variable set this still gives x11, so that XLacks fails and `why` reads
        // "the X display (DISPLAY) is not set".
        asked = wayland && x11 ? "wayland,x11" : wayland ? "wayland" : "x11";
    }
    std::string chosen;
    why.clear();
    for (const std::string& driver : Split(asked)) {
        std::string lacks;
        if (driver == "wayland") {
            lacks = WaylandLacks();
            if (!lacks.empty()) Say(why, WaylandName() + " " + lacks);
        } else if (driver == "x11") {
            lacks = XLacks();
            if (!lacks.empty()) Say(why, XName() + " " + lacks);
        } else {
            // SDL's drivers that draw where nobody sees, or that take the console from
            // under the desktop: no window for a person at the desktop.
            lacks = "shows no window";
            Say(why, "SDL's video driver " + driver + " shows no window");
        }
        // `why` may be filled though a driver was chosen: with Wayland unreachable and X
        // answering, the result is "x11" and `why` tells of Wayland.
        if (lacks.empty()) chosen += (chosen.empty() ? "" : ",") + driver;
    }
    // A list such as "," holds no item, so the loop gave no reason of its own.
    if (chosen.empty() && why.empty()) why = "SDL_VIDEODRIVER names no driver";
    return chosen;
}

std::string DisplayNames(const std::string& drivers) {
    std::string names;
    for (const std::string& driver : Split(drivers)) {
        Say(names, driver == "wayland" ? WaylandName() : driver == "x11" ? XName() : driver);
    }
    return names;
}

}  // namespace presenters::window
