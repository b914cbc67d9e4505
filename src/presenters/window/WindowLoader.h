// The program's side of the window backend: finds the module where it was built or
// installed and takes its presenter. Nothing of SDL is in the program itself.
#pragma once

#include <string>

#include "presenters/window/WindowPresenter.h"

namespace presenters::window {

// The presenter of the module in `folder`, or, left empty, beside the executable and then
// where `cmake --install` puts it; null, with the reason in `error`, when none will load.
WindowPresenter* LoadWindowBackend(const std::string& folder, std::string& error);

}  // namespace presenters::window
