// What the PC's keyboard BIOS gives for a browser's key events: the DOM's key names as the
// kit's named keys, and a key press read as the kit reads every presenter's. Pure, so it is
// tested without a browser.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc::web {

// KeyboardEvent's modifier state.
struct Modifiers {
    bool shift = false, ctrl = false, alt = false, meta = false;
};

enum class KeyAction : std::uint8_t {
    NotOurs,  // the browser's to act on: a modifier alone, a paste, a browser shortcut
    Dropped,  // a key the PC has no word for; swallowed all the same
    Word,     // `word` goes into the keyboard buffer
    Break,    // Ctrl+Break
};

struct KeyResult {
    KeyAction action = KeyAction::NotOurs;
    std::uint16_t word = 0;
    friend bool operator==(const KeyResult&, const KeyResult&) = default;
};

// `key` and `code` are KeyboardEvent.key and .code (UTF-8).
KeyResult TranslateKey(std::string_view key, std::string_view code, Modifiers modifiers);

}  // namespace pc::web
