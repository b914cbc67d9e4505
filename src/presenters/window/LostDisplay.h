// Xlib's answer to a lost connection to the X server (killed, crashed, the session ended),
// and to a protocol error (the window destroyed by another client, a resource gone), is
// exit(1) from inside whatever call noticed it, the latter with "X Error of failed request"
// on stderr: the program's way out is never taken. This puts ours in their place.
#pragma once

namespace presenters::window {

// Calls `lost`, which must not return and must not call Xlib, when the X connection SDL
// opened breaks or a request fails on a resource that is gone. False when SDL runs on no X
// server (its other drivers report a lost display as a quit event).
bool CatchLostDisplay(void (*lost)());

}  // namespace presenters::window
