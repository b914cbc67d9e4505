// The face of the window backend, the shared module that brings SDL2's video (and the X11
// or Wayland client libraries under it) into the process only when zyphgen runs in a
// desktop window. The program finds one C function in it and takes a Platform from it that
// presents the PC in the window (attached to its machine through Platform::Attach).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/Platform.h"

namespace presenters::window {

// Raised whenever the class below changes shape: a module built from other headers than the
// program's is refused rather than called.
inline constexpr int kWindowBackendVersion = 3;

inline constexpr const char* kWindowBackendFile = "zyphgen-window.so";
inline constexpr const char* kWindowBackendEntry = "ZyphWindowBackend";

class WindowPresenter : public pc::Platform {
public:
    // Opens the window (hidden from the program until it first draws). False, with the
    // reason in `error`, when the desktop gives no window.
    virtual bool Open(std::string& error) = 0;
    virtual void SetTitle(const std::string& utf8) = 0;
    // The title bar's and task bar's icon: `size` x `size` RGB pixels, row by row.
    virtual void SetIcon(const std::vector<std::uint8_t>& rgb, int size) = 0;
};

// The entry: the module's presenter when it was built for `version`, else null. Made once;
// it lives to the end of the process.
using WindowBackendEntry = WindowPresenter* (*)(int version);

}  // namespace presenters::window
