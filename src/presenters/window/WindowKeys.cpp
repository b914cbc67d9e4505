#include "presenters/window/WindowKeys.h"

#include "pc/KeyTable.h"

namespace pc::window {

namespace {

// The keys a terminal sends as escape sequences, by SDL's key code, with the sequence xterm
// sends: the row of the key table that holds their scan codes.
struct NamedKey {
    SDL_Keycode key;
    KeyForm form;
    std::uint8_t final;
    std::uint8_t number;
};
constexpr NamedKey kNamedKeys[] = {
    {SDLK_UP, KeyForm::Csi, 'A', 0},      {SDLK_DOWN, KeyForm::Csi, 'B', 0},
    {SDLK_RIGHT, KeyForm::Csi, 'C', 0},   {SDLK_LEFT, KeyForm::Csi, 'D', 0},
    {SDLK_HOME, KeyForm::Csi, 'H', 0},    {SDLK_END, KeyForm::Csi, 'F', 0},
    {SDLK_INSERT, KeyForm::Tilde, '~', 2}, {SDLK_DELETE, KeyForm::Tilde, '~', 3},
    {SDLK_PAGEUP, KeyForm::Tilde, '~', 5}, {SDLK_PAGEDOWN, KeyForm::Tilde, '~', 6},
    {SDLK_F1, KeyForm::Ss3, 'P', 0},      {SDLK_F2, KeyForm::Ss3, 'Q', 0},
    {SDLK_F3, KeyForm::Ss3, 'R', 0},      {SDLK_F4, KeyForm::Ss3, 'S', 0},
    {SDLK_F5, KeyForm::Tilde, '~', 15},   {SDLK_F6, KeyForm::Tilde, '~', 17},
    {SDLK_F7, KeyForm::Tilde, '~', 18},   {SDLK_F8, KeyForm::Tilde, '~', 19},
    {SDLK_F9, KeyForm::Tilde, '~', 20},   {SDLK_F10, KeyForm::Tilde, '~', 21},
    {SDLK_F11, KeyForm::Tilde, '~', 23},  {SDLK_F12, KeyForm::Tilde, '~', 24},
};

// The keypad with Num Lock off is the PC's second cursor block; with it on, its digits are
// text.
struct KeypadKey {
    SDL_Keycode key;
    SDL_Keycode cursorKey;
};
constexpr KeypadKey kKeypadKeys[] = {
    {SDLK_KP_8, SDLK_UP},   {SDLK_KP_2, SDLK_DOWN},   {SDLK_KP_6, SDLK_RIGHT},  {SDLK_KP_4, SDLK_LEFT},
    {SDLK_KP_7, SDLK_HOME}, {SDLK_KP_1, SDLK_END},    {SDLK_KP_9, SDLK_PAGEUP}, {SDLK_KP_3, SDLK_PAGEDOWN},
    {SDLK_KP_0, SDLK_INSERT}, {SDLK_KP_PERIOD, SDLK_DELETE},
};

// Keys that are characters on the PC, as the terminal gives them: scan code 0.
struct CharacterKey {
    SDL_Keycode key;
    std::uint8_t character;
};
constexpr CharacterKey kCharacterKeys[] = {
    {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9}, {SDLK_ESCAPE, 27},
};

// The PC's keyboard gives Ctrl+2 (Ctrl+@) as character 0 with scan code 3.
constexpr std::uint16_t kCtrlAt = 0x0300;

constexpr KeyResult kDropped{KeyAction::Dropped, 0};

KeyResult Extended(std::uint8_t scan) {
    if (scan == 0) return kDropped;
    return {KeyAction::Word, static_cast<std::uint16_t>(scan << 8)};
}

KeyResult Named(const NamedKey& k, bool shift, bool ctrl, bool alt) {
    const KeySequence* s = FindKeySequence(k.form, k.final, k.number);
    return s ? Extended(ScanCodeWith(*s, shift, ctrl, alt)) : kDropped;
}

const NamedKey* FindNamed(SDL_Keycode key) {
    for (const NamedKey& k : kNamedKeys) {
        if (k.key == key) return &k;
    }
    return nullptr;
}

}  // namespace

KeyResult TranslateKeyDown(SDL_Keycode key, SDL_Scancode scancode, std::uint16_t modifiers) {
    const bool shift = modifiers & KMOD_SHIFT;
    const bool ctrl = modifiers & KMOD_CTRL;
    const bool alt = modifiers & KMOD_LALT;
    const bool altGr = modifiers & (KMOD_RALT | KMOD_MODE);

    // The Pause key is Break on the PC's keyboard.
    if (key == SDLK_PAUSE) return {KeyAction::Break, 0};
    if (modifiers & KMOD_GUI) return {KeyAction::NotOurs, 0};
    if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && alt && !ctrl && !shift) {
        return {KeyAction::ToggleFullScreen, 0};
    }

    SDL_Keycode named = key;
    for (const KeypadKey& k : kKeypadKeys) {
        if (k.key == key) named = (modifiers & KMOD_NUM) ? SDLK_UNKNOWN : k.cursorKey;
    }
    if (named == SDLK_UNKNOWN) return ctrl || alt ? kDropped : KeyResult{KeyAction::Text, 0};
    if (const NamedKey* k = FindNamed(named)) return Named(*k, shift, ctrl, alt);

    if (key == SDLK_TAB && shift && !ctrl && !alt) {
        const KeySequence* backTab = FindKeySequence(KeyForm::Csi, 'Z', 0);
        return backTab ? Extended(backTab->plain) : kDropped;
    }
    for (const CharacterKey& k : kCharacterKeys) {
        if (k.key != key) continue;
        if (ctrl || alt) return kDropped;
        return {KeyAction::Word, k.character};
    }

    const bool letter = key >= SDLK_a && key <= SDLK_z;
    if (alt && !ctrl) {
        // Alt+letter: the scan code of the letter's key, which is where it sits, not what it
        // types on this layout.
        if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
            // SDL numbers its letter positions alphabetically, as the table is kept.
            return Extended(kLetterScanCodes[scancode - SDL_SCANCODE_A]);
        }
        return kDropped;
    }
    if (ctrl && !alt && !altGr) {
        if (key == SDLK_c) return {KeyAction::Break, 0};
        if (letter) return {KeyAction::Word, static_cast<std::uint16_t>(key & 0x1F)};
        if (key == SDLK_2 || key == SDLK_AT) return {KeyAction::Word, kCtrlAt};
        return kDropped;
    }
    if (ctrl && alt) return kDropped;
    // A character key: its character comes as text, on whatever layout.
    return {KeyAction::Text, 0};
}

}  // namespace pc::window
