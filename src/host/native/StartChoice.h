// How this run is presented, from what it was started with. A terminal, a socket (a door)
// or a pipe (a script) on standard input is someone to talk to on it; anything else -- the
// /dev/null a desktop's menu or file manager starts programs with -- is no terminal, and on a
// desktop the run opens a window of its own instead. Pure.
#pragma once

#include <cstdint>

namespace host {

enum class InputKind : std::uint8_t {
    Terminal,
    Socket,
    Pipe,
    Closed,  // not open at all at start
    Other,   // /dev/null or another device, a file, a folder
};

enum class StartChoice : std::uint8_t {
    Terminal,    // the terminal backend on descriptors 0 and 1
    Window,      // a desktop window
    NoTerminal,  // neither: the terminal backend ends the run at once, saying why
};

// `display` and `waylandDisplay` are DISPLAY and WAYLAND_DISPLAY, null when unset.
StartChoice ChooseStart(InputKind input, const char* display, const char* waylandDisplay);

// What descriptor `fd` is; `wasClosed` when it was opened on /dev/null for want of one.
InputKind InputKindOf(int fd, bool wasClosed);

}  // namespace host
