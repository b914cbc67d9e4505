#include "presenters/web/WebKeys.h"

#include <string_view>

#include "pc/Utf8.h"

namespace presenters::web {

namespace {

using pc::NamedKey;

struct DomNamedKey {
    std::string_view name;
    pc::NamedKey named;
};
constexpr DomNamedKey kNamedKeys[] = {
    {"ArrowUp", pc::NamedKey::Up},     {"ArrowDown", pc::NamedKey::Down},   {"ArrowRight", pc::NamedKey::Right},
    {"ArrowLeft", pc::NamedKey::Left}, {"Home", pc::NamedKey::Home},        {"End", pc::NamedKey::End},
    {"Insert", pc::NamedKey::Insert},  {"Delete", pc::NamedKey::Delete},    {"PageUp", pc::NamedKey::PageUp},
    {"PageDown", pc::NamedKey::PageDown},
    {"F1", pc::NamedKey::F1},   {"F2", pc::NamedKey::F2},   {"F3", pc::NamedKey::F3},   {"F4", pc::NamedKey::F4},
    {"F5", pc::NamedKey::F5},   {"F6", pc::NamedKey::F6},   {"F7", pc::NamedKey::F7},   {"F8", pc::NamedKey::F8},
    {"F9", pc::NamedKey::F9},   {"F10", pc::NamedKey::F10}, {"F11", pc::NamedKey::F11}, {"F12", pc::NamedKey::F12},
    {"Enter", pc::NamedKey::Enter}, {"Backspace", pc::NamedKey::Backspace}, {"Tab", pc::NamedKey::Tab},
    {"Escape", pc::NamedKey::Escape},
};

pc::NamedKey NamedKeyOf(std::string_view name) {
    for (const DomNamedKey& k : kNamedKeys) {
        if (k.name == name) return k.named;
    }
    return pc::NamedKey::None;
}

// Ctrl with a key the browser acts on: V, its paste, which comes back as text; its address
// bar, tabs, windows, reload, find, print and save (L, T, N, W, R, F, P, S), which a visitor
// must not lose to the program (Ctrl+L and an address typed would end the run);
// Ctrl+Shift+letter, its tools and a hard reload; Ctrl with a digit or sign but Ctrl+2 (the
// PC's Ctrl+@), its zoom (plus, minus, 0) and its tabs. The PC keeps its other control
// characters, Ctrl+C its break among them.
bool BrowsersCtrlKey(char32_t character, bool shift) {
    const bool letter = (character >= U'a' && character <= U'z') || (character >= U'A' && character <= U'Z');
    if (letter) {
        const char32_t lower = character | 0x20;
        return shift || std::u32string_view(U"vltnwrfps").find(lower) != std::u32string_view::npos;
    }
    return character != U'2' && character != U'@';
}

}  // namespace

bool HasWholeCharacter(std::string_view text) {
    return !text.empty() && text.size() >= pc::Utf8Length(static_cast<std::uint8_t>(text.front()));
}

pc::KeyResult TranslateKey(std::string_view key, std::string_view code, Modifiers m) {
    pc::KeyPress press;
    // The Pause key is Break on the PC's keyboard (Ctrl+Pause gives "Cancel").
    press.pause = key == "Pause" || key == "Cancel";
    // The browser's own: its shortcuts on the Command key.
    press.system = m.meta;
    press.modifiers = {m.shift, m.ctrl, m.alt};
    // AltGr arrives as Ctrl and Alt together, with the character it makes.
    press.altGr = m.ctrl && m.alt;
    press.named = NamedKeyOf(key);
    // F5 reloads the page; the program gives the key no meaning, and leaving it to the
    // browser is what a visitor expects (the page asks first when a run would be lost).
    if (press.named == pc::NamedKey::F5 && !m.shift && !m.ctrl && !m.alt) return {pc::KeyAction::NotOurs, 0};
    // F6 is the page's own (it moves between the screen and the page's controls); Ctrl+Tab
    // moves between the browser's tabs, Alt+Left and Alt+Right back and forward.
    if (press.named == pc::NamedKey::F6 && !m.shift && !m.ctrl && !m.alt) return {pc::KeyAction::NotOurs, 0};
    if (press.named == pc::NamedKey::Tab && m.ctrl) return {pc::KeyAction::NotOurs, 0};
    if ((press.named == pc::NamedKey::Left || press.named == pc::NamedKey::Right) && m.alt && !m.ctrl) {
        return {pc::KeyAction::NotOurs, 0};
    }
    if (!press.pause && press.named == pc::NamedKey::None) {
        // A name longer than one character is a key the PC lacks (or a modifier alone).
        std::string_view rest = key;
        if (rest.empty()) return {pc::KeyAction::NotOurs, 0};
        press.character = pc::TakeUtf8(rest);
        if (!rest.empty()) return {pc::KeyAction::NotOurs, 0};
        if (m.ctrl && !m.alt && BrowsersCtrlKey(press.character, m.shift)) return {pc::KeyAction::NotOurs, 0};
    }
    if (code.size() == 4 && code.substr(0, 3) == "Key") {
        const char letter = static_cast<char>(code[3] | 0x20);
        if (letter >= 'a' && letter <= 'z') press.letterKey = letter - 'a';
    }

    const pc::KeyResult r = pc::TranslateKeyPress(press);
    if (r.action != pc::KeyAction::Character) return r;
    const int word = pc::WordForCharacter(press.character);
    if (word < 0) return {pc::KeyAction::Dropped, 0};
    return {pc::KeyAction::Word, static_cast<std::uint16_t>(word)};
}

}  // namespace presenters::web
