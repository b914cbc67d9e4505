// What the PC's keyboard BIOS gives for a browser's key events: the DOM's key names as the
// kit's named keys, and a key press read as the kit reads every presenter's. Pure, so it is
// tested without a browser.
#pragma once

#include <cstdint>
#include <string_view>

#include "presenters/kit/Keys.h"

namespace pc::web {

// KeyboardEvent's modifier state.
struct Modifiers {
    bool shift = false, ctrl = false, alt = false, meta = false;
};

using kit::KeyAction;
using kit::KeyResult;

// `key` and `code` are KeyboardEvent.key and .code (UTF-8). NotOurs is what the browser
// acts on: a modifier alone, a paste, a browser shortcut. A character key comes back as
// its Word (or Dropped): never as Character.
KeyResult TranslateKey(std::string_view key, std::string_view code, Modifiers modifiers);

}  // namespace pc::web
