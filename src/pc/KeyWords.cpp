/*
 * Decides which 16-bit keyboard word a key press becomes. TranslateKeyPress tests the press in a
 * fixed order: break, system key, named key, Alt, Ctrl, and only then plain character. Named keys
 * are looked up in one table through WordFor, letters held with Alt or Ctrl are worked out on the
 * spot, and plain characters are left to the caller, with WordForCharacter to convert them.
 */
#include "pc/KeyWords.h"

#include "pc/Cp437.h"

namespace pc {

namespace {

// The scan code goes in the high byte with character 0 below it: Scan(72) is 4800h.
constexpr std::uint16_t Scan(std::uint8_t code) { return static_cast<std::uint16_t>(code << 8); }

struct KeyWords {
    NamedKey key;
    std::uint16_t plain, shift, ctrl, alt;
};

constexpr KeyWords kKeyWords[] = {
    {NamedKey::Up, Scan(72), 0, 0, 0},
    {NamedKey::Down, Scan(80), 0, 0, 0},
    {NamedKey::Right, Scan(77), 0, Scan(116), 0},
    {NamedKey::Left, Scan(75), 0, Scan(115), 0},
    {NamedKey::Home, Scan(71), 0, Scan(119), 0},
    {NamedKey::End, Scan(79), 0, Scan(117), 0},
    {NamedKey::Insert, Scan(82), 0, 0, 0},
    {NamedKey::Delete, Scan(83), 0, 0, 0},
    {NamedKey::PageUp, Scan(73), 0, Scan(132), 0},
    {NamedKey::PageDown, Scan(81), 0, Scan(118), 0},
    {NamedKey::F1, Scan(59), Scan(84), Scan(94), Scan(104)},
    {NamedKey::F2, Scan(60), Scan(85), Scan(95), Scan(105)},
    {NamedKey::F3, Scan(61), Scan(86), Scan(96), Scan(106)},
    {NamedKey::F4, Scan(62), Scan(87), Scan(97), Scan(107)},
    {NamedKey::F5, Scan(63), Scan(88), Scan(98), Scan(108)},
    {NamedKey::F6, Scan(64), Scan(89), Scan(99), Scan(109)},
    {NamedKey::F7, Scan(65), Scan(90), Scan(100), Scan(110)},
    {NamedKey::F8, Scan(66), Scan(91), Scan(101), Scan(111)},
    {NamedKey::F9, Scan(67), Scan(92), Scan(102), Scan(112)},
    {NamedKey::F10, Scan(68), Scan(93), Scan(103), Scan(113)},
    {NamedKey::F11, Scan(133), Scan(135), Scan(137), Scan(139)},
    {NamedKey::F12, Scan(134), Scan(136), Scan(138), Scan(140)},
    // Keys that are characters: Shift leaves them as they are; Tab's is the back-tab.
    {NamedKey::Enter, 13, 13, 0, 0},
    {NamedKey::Backspace, 8, 8, 0, 0},
    {NamedKey::Tab, 9, Scan(15), 0, 0},
    {NamedKey::Escape, 27, 27, 0, 0},
};

bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// A 0 from WordFor means the key has no word, so it becomes Dropped and is not passed on as a key.
KeyResult FromWord(std::uint16_t word) {
    return word == 0 ? KeyResult{KeyAction::Dropped, 0} : KeyResult{KeyAction::Word, word};
}

}  // namespace

std::uint16_t WordFor(NamedKey key, Modifiers m) {
    // The bools add as integers: Shift with Ctrl makes 2 and yields no word, even for keys that
    // have both columns.
    if (m.shift + m.ctrl + m.alt > 1) return 0;
    for (const KeyWords& k : kKeyWords) {
        if (k.key == key) return m.shift ? k.shift : m.ctrl ? k.ctrl : m.alt ? k.alt : k.plain;
    }
    return 0;
}

// Control characters are refused here, since UnicodeToCp437 would return those below 20h
// unchanged.
int WordForCharacter(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F) return -1;
    return UnicodeToCp437(cp);
}

KeyResult TranslateKeyPress(const KeyPress& p) {
    const Modifiers& m = p.modifiers;
    if (p.pause) return {KeyAction::Break, 0};
    if (p.system) return {KeyAction::NotOurs, 0};
    if (p.named != NamedKey::None) return FromWord(WordFor(p.named, m));

    // Shift is not tested, so Alt+Shift+A gives the same 1E00h as Alt+A (letterKey 0, scan code
    // 30).
    if (m.alt && !m.ctrl) {
        // Alt+letter: the scan code of the letter's key, which is where it sits, not what it
        // types on this layout.
        if (p.letterKey >= 0 && p.letterKey < 26) return FromWord(Scan(kLetterScanCodes[static_cast<std::size_t>(p.letterKey)]));
        return {KeyAction::Dropped, 0};
    }
    if (m.ctrl && !m.alt && !p.altGr) {
        if (p.character == U'c' || p.character == U'C') return {KeyAction::Break, 0};
        // Keeps the low five bits, so a and A both give 1 and z gives 26; c does not get here,
        // having become Break above.
        if (IsAsciiLetter(p.character)) return {KeyAction::Word, static_cast<std::uint16_t>(p.character & 0x1F)};
        if (p.character == U'2' || p.character == U'@') return {KeyAction::Word, kCtrlAtWord};
        return {KeyAction::Dropped, 0};
    }
    // Ctrl and Alt together that are not AltGr make nothing on the PC.
    if (m.ctrl && m.alt && !p.altGr) return {KeyAction::Dropped, 0};
    return {KeyAction::Character, 0};
}

}  // namespace pc
