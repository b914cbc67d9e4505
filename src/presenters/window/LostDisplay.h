// Xlib's answer to a lost connection to the X server (killed, crashed, the session ended) is
// exit(1), from inside whatever call noticed it: the program's way out is never taken. This
// puts ours in its place.
#pragma once

namespace presenters::window {

// Calls `lost`, which must not return, when the X connection SDL opened breaks. False when
// SDL runs on no X server (its other drivers report a lost display as a quit event).
bool CatchLostDisplay(void (*lost)());

}  // namespace presenters::window
