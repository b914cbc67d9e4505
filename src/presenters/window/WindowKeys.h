// What the PC's keyboard BIOS gives for a desktop window's key events: SDL's key codes as the
// kit's named keys, and a key press read as the kit reads every presenter's. Characters
// come from the window system's text input (so the desktop's layout, dead keys and compose
// work as everywhere else); the key events bring the keys that are no characters. Pure, and
// built on SDL's key codes alone, so it is tested without a window.
#pragma once

#include <SDL2/SDL_keycode.h>
#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "pc/KeyWords.h"

namespace presenters::window {

enum class KeyAction : std::uint8_t {
    Text,              // not a key of its own: the character it types arrives as text
    Dropped,           // a key the PC has no word for; swallowed all the same
    Word,              // `word` goes into the keyboard buffer
    Break,             // Ctrl+Break
    ToggleFullScreen,  // the window's own: Alt+Enter
    NotOurs,           // the desktop's: its shortcuts on the Super key
};

struct KeyResult {
    KeyAction action = KeyAction::Text;
    std::uint16_t word = 0;
    friend bool operator==(const KeyResult&, const KeyResult&) = default;
};

// A key pressed: SDL's key code (what the key means on the layout), scan code (where it
// sits) and modifier state. Left Alt is the PC's Alt; Right Alt is AltGr, which types the
// layout's third characters and so is left to the text.
KeyResult TranslateKeyDown(SDL_Keycode key, SDL_Scancode scancode, std::uint16_t modifiers);

// Whether the text a key press makes is typed: not when the key itself was the PC's (Alt+Q
// is a scan code, not a 'q' as well).
inline bool KeyTypesText(const KeyResult& r) { return r.action == KeyAction::Text; }

// Text input as typed characters, each through `type` as a key word (pc::TypeText).
template <typename Type>
void TranslateTextInput(std::string_view utf8, Type&& type) {
    pc::TypeText(utf8, std::forward<Type>(type));
}

}  // namespace presenters::window
