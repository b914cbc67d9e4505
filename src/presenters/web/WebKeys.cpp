#include "presenters/web/WebKeys.h"

#include "pc/Cp437.h"
#include "pc/KeyTable.h"

namespace pc::web {

namespace {

// The keys a terminal sends as escape sequences, by the name a browser gives them, with the
// sequence xterm sends: the row of the terminal's table that holds their scan codes.
struct NamedKey {
    std::string_view name;
    KeyForm form;
    std::uint8_t final;
    std::uint8_t number;
};
constexpr NamedKey kNamedKeys[] = {
    {"ArrowUp", KeyForm::Csi, 'A', 0},   {"ArrowDown", KeyForm::Csi, 'B', 0},
    {"ArrowRight", KeyForm::Csi, 'C', 0}, {"ArrowLeft", KeyForm::Csi, 'D', 0},
    {"Home", KeyForm::Csi, 'H', 0},       {"End", KeyForm::Csi, 'F', 0},
    {"Insert", KeyForm::Tilde, '~', 2},   {"Delete", KeyForm::Tilde, '~', 3},
    {"PageUp", KeyForm::Tilde, '~', 5},   {"PageDown", KeyForm::Tilde, '~', 6},
    {"F1", KeyForm::Ss3, 'P', 0},         {"F2", KeyForm::Ss3, 'Q', 0},
    {"F3", KeyForm::Ss3, 'R', 0},         {"F4", KeyForm::Ss3, 'S', 0},
    {"F5", KeyForm::Tilde, '~', 15},      {"F6", KeyForm::Tilde, '~', 17},
    {"F7", KeyForm::Tilde, '~', 18},      {"F8", KeyForm::Tilde, '~', 19},
    {"F9", KeyForm::Tilde, '~', 20},      {"F10", KeyForm::Tilde, '~', 21},
    {"F11", KeyForm::Tilde, '~', 23},     {"F12", KeyForm::Tilde, '~', 24},
};

// Keys that are characters on the PC, as the terminal gives them: scan code 0.
struct CharacterKey {
    std::string_view name;
    std::uint8_t character;
};
constexpr CharacterKey kCharacterKeys[] = {
    {"Enter", 13}, {"Backspace", 8}, {"Tab", 9}, {"Escape", 27},
};

// The PC's keyboard gives Ctrl+2 (Ctrl+@) as character 0 with scan code 3.
constexpr std::uint16_t kCtrlAt = 0x0300;

KeyResult Extended(std::uint8_t scan) {
    if (scan == 0) return {KeyAction::Dropped, 0};
    return {KeyAction::Word, static_cast<std::uint16_t>(scan << 8)};
}

KeyResult Character(std::uint8_t ch) { return {KeyAction::Word, ch}; }

KeyResult ScanFor(const KeySequence& s, Modifiers m) { return Extended(ScanCodeWith(s, m.shift, m.ctrl, m.alt)); }

bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

}  // namespace

char32_t TakeUtf8(std::string_view& text) {
    const auto lead = static_cast<std::uint8_t>(text.front());
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || text.size() < length) {
        text.remove_prefix(1);
        return U'\uFFFD';
    }
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if ((b & 0xC0) != 0x80) {
            text.remove_prefix(i);
            return U'\uFFFD';
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    text.remove_prefix(length);
    return cp;
}

int WordForCharacter(char32_t cp) {
    // Control characters are keys of their own, never text.
    if (cp < 0x20 || cp == 0x7F) return -1;
    return UnicodeToCp437(cp);
}

KeyResult TranslateKey(std::string_view key, std::string_view code, Modifiers m) {
    // The Pause key is Break on the PC's keyboard (Ctrl+Pause gives "Cancel").
    if (key == "Pause" || key == "Cancel") return {KeyAction::Break, 0};
    // The browser's own: its shortcuts on the Command key, and Ctrl+V, which pastes.
    if (m.meta) return {KeyAction::NotOurs, 0};

    for (const NamedKey& k : kNamedKeys) {
        if (k.name != key) continue;
        const KeySequence* s = FindKeySequence(k.form, k.final, k.number);
        return s ? ScanFor(*s, m) : KeyResult{KeyAction::Dropped, 0};
    }
    if (key == "Tab" && m.shift && !m.ctrl && !m.alt) {
        const KeySequence* backTab = FindKeySequence(KeyForm::Csi, 'Z', 0);
        return backTab ? ScanFor(*backTab, {}) : KeyResult{KeyAction::Dropped, 0};
    }
    for (const CharacterKey& k : kCharacterKeys) {
        if (k.name != key) continue;
        if (m.ctrl || m.alt) return {KeyAction::Dropped, 0};
        return Character(k.character);
    }

    std::string_view rest = key;
    if (rest.empty()) return {KeyAction::NotOurs, 0};
    const char32_t cp = TakeUtf8(rest);
    // A name longer than one character is a key the PC lacks (or a modifier alone).
    if (!rest.empty()) return {KeyAction::NotOurs, 0};

    // AltGr arrives as Ctrl and Alt together, with the character it makes.
    const bool altGr = m.ctrl && m.alt;
    if (m.alt && !altGr) {
        // Alt+letter: the scan code of the letter's key, which is where it sits, not what it
        // types on this layout.
        if (code.size() == 4 && code.substr(0, 3) == "Key") {
            const char letter = static_cast<char>(code[3] | 0x20);
            if (letter >= 'a' && letter <= 'z') return Extended(kLetterScanCodes[letter - 'a']);
        }
        return {KeyAction::Dropped, 0};
    }
    if (m.ctrl && !altGr) {
        if (cp == U'c' || cp == U'C') return {KeyAction::Break, 0};
        if (cp == U'v' || cp == U'V') return {KeyAction::NotOurs, 0};
        if (IsAsciiLetter(cp)) return Character(static_cast<std::uint8_t>(cp & 0x1F));
        if (cp == U'2' || cp == U'@') return {KeyAction::Word, kCtrlAt};
        return {KeyAction::Dropped, 0};
    }
    const int word = WordForCharacter(cp);
    if (word < 0) return {KeyAction::Dropped, 0};
    return {KeyAction::Word, static_cast<std::uint16_t>(word)};
}

}  // namespace pc::web
