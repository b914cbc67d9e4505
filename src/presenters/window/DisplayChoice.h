// Which of SDL's window-system drivers the window is asked of, and why a display gives no
// window when none will do. On a Wayland desktop the window is Wayland's own (an X window
// there is enlarged by the compositor on a scaled output, and soft); X serves where Wayland
// is not set or will not do. Each display is tried here before SDL is handed it, because SDL
// crashes on some it cannot use (a Wayland compositor with no seat).
#pragma once

#include <string>

namespace presenters::window {

// The drivers to try, in order, as SDL's video driver hint spells them ("wayland,x11");
// empty, with `why` naming each display and what is wrong with it, when none will do.
// SDL_VIDEODRIVER, when set, is the list to choose from, in its order.
std::string ChooseVideoDrivers(std::string& why);

// What SDL could not open, said with the display's name: SDL's own messages ("x11,wayland
// not available") name neither.
std::string DisplayNames(const std::string& drivers);

}  // namespace presenters::window
