// What the PC's keyboard BIOS gives for a browser's key events: the same words the terminal
// backend gives for the same keys, found through the terminal's key table (a browser names
// the key the terminal would send a sequence for). Pure, so it is tested without a browser.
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

// Pasted text as typed characters, each through `type` as a key word: a character CP437 has
// as its byte, a line end as Enter; anything else is dropped.
template <typename Type>
void TranslateText(std::string_view utf8, Type&& type);

// One UTF-8 character from the front of `text`, which moves past it; U+FFFD for a broken one.
char32_t TakeUtf8(std::string_view& text);
// The key word for a typed character, or -1 when the PC's code page has no such character.
int WordForCharacter(char32_t cp);

template <typename Type>
void TranslateText(std::string_view utf8, Type&& type) {
    bool afterCr = false;
    while (!utf8.empty()) {
        const char32_t cp = TakeUtf8(utf8);
        // CR LF, CR or LF: one Enter, as a terminal sends a pasted line end.
        if (cp == U'\n' && afterCr) {
            afterCr = false;
            continue;
        }
        afterCr = cp == U'\r';
        if (cp == U'\r' || cp == U'\n') {
            type(std::uint16_t{13});
        } else if (const int word = WordForCharacter(cp); word >= 0) {
            type(static_cast<std::uint16_t>(word));
        }
    }
}

}  // namespace pc::web
