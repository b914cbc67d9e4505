// The PC's keys as every presenter gives them to the keyboard BIOS. A terminal's escape
// sequences, a browser's key names and a desktop window's key codes are each mapped to a
// NamedKey by their presenter; the word the PC gives for it, and the order in which a key
// press is understood, are kept here once.
//
// The PC's extended keys (character 0, scan code in the high byte):
//   47h Home  48h Up    49h PgUp  4Bh Left  4Dh Right  4Fh End  50h Down  51h PgDn
//   52h Ins   53h Del   3Bh-44h F1-F10   85h F11  86h F12
//   54h-5Dh Shift+F1-F10   5Eh-67h Ctrl+F1-F10   68h-71h Alt+F1-F10
//   73h Ctrl+Left  74h Ctrl+Right  75h Ctrl+End  76h Ctrl+PgDn  77h Ctrl+Home  84h Ctrl+PgUp
//   87h/88h Shift+F11/F12   89h/8Ah Ctrl+F11/F12   8Bh/8Ch Alt+F11/F12   0Fh Shift+Tab
// Keys that type a character give it with scan code 0, as the terminal can only know the
// character.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/Utf8.h"

namespace pc {

enum class NamedKey : std::uint8_t {
    None,
    Up, Down, Right, Left, Home, End, Insert, Delete, PageUp, PageDown,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Enter, Backspace, Tab, Escape,
};

struct Modifiers {
    bool shift = false, ctrl = false, alt = false;
};

// The key word the PC gives for `key` with `modifiers` held, 0 where it has none (the key is
// then dropped): the PC has a code for one modifier at a time only.
std::uint16_t WordFor(NamedKey key, Modifiers modifiers);

// Alt+letter: the scan code of the letter's key on the PC's keyboard, a-z. The codes follow
// the key rows: Q-P 10h-19h, A-L 1Eh-26h, Z-M 2Ch-32h.
inline constexpr std::array<std::uint8_t, 26> kLetterScanCodes = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};

// The PC's keyboard gives Ctrl+2 (Ctrl+@) as character 0 with scan code 3; a bare 0000h word
// would be what the BIOS stores for Ctrl+Break.
inline constexpr std::uint16_t kCtrlAtWord = 0x0300;

// A key pressed, as a window or a browser reports it.
struct KeyPress {
    bool pause = false;           // Pause or Break: the PC's Ctrl+Break
    NamedKey named = NamedKey::None;
    char32_t character = 0;       // what the key types on the layout, when it is one character
    int letterKey = -1;           // 0-25: the key sits where that letter is on a US keyboard
    Modifiers modifiers;
    bool altGr = false;           // the layout's third level, which types characters
    bool system = false;          // the Command or Super key: the desktop's or browser's shortcut
};

enum class KeyAction : std::uint8_t {
    NotOurs,    // the desktop's or browser's to act on
    Dropped,    // a key the PC has no word for; swallowed all the same
    Word,       // `word` goes into the keyboard buffer
    Break,      // Ctrl+Break
    Character,  // the key types its character: the presenter takes it as text
};

struct KeyResult {
    KeyAction action = KeyAction::NotOurs;
    std::uint16_t word = 0;
    friend bool operator==(const KeyResult&, const KeyResult&) = default;
};

KeyResult TranslateKeyPress(const KeyPress& press);

// The key word for a typed character, or -1 when it is a control character (a key of its
// own) or one code page 437 does not have.
int WordForCharacter(char32_t cp);

// Typed or pasted text as key words, each through `type`: a character code page 437 has as
// its byte, a line end (CR LF, CR or LF, as a terminal sends a pasted one) as one Enter;
// anything else, broken UTF-8 included, is dropped.
template <typename Type>
void TypeText(std::string_view utf8, Type&& type);
// The same for one piece of a text that comes in pieces: `afterCr` carries a CR at the end of
// one piece over to the next.
template <typename Type>
void TypeText(std::string_view utf8, bool& afterCr, Type&& type);

template <typename Type>
void TypeText(std::string_view utf8, Type&& type) {
    bool afterCr = false;
    TypeText(utf8, afterCr, type);
}

template <typename Type>
void TypeText(std::string_view utf8, bool& afterCr, Type&& type) {
    while (!utf8.empty()) {
        const char32_t cp = TakeUtf8(utf8);
        if (cp == U'\n' && afterCr) {
            afterCr = false;
            continue;
        }
        afterCr = cp == U'\r';
        if (cp == U'\r' || cp == U'\n') {
            type(WordFor(NamedKey::Enter, {}));
        } else if (const int word = WordForCharacter(cp); word >= 0) {
            type(static_cast<std::uint16_t>(word));
        }
    }
}

}  // namespace pc
