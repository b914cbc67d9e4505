#include "presenters/window/WindowKeys.h"

namespace presenters::window {

namespace {

using pc::NamedKey;

struct SdlNamedKey {
    SDL_Keycode key;
    pc::NamedKey named;
};
constexpr SdlNamedKey kNamedKeys[] = {
    {SDLK_UP, pc::NamedKey::Up},         {SDLK_DOWN, pc::NamedKey::Down},         {SDLK_RIGHT, pc::NamedKey::Right},
    {SDLK_LEFT, pc::NamedKey::Left},     {SDLK_HOME, pc::NamedKey::Home},         {SDLK_END, pc::NamedKey::End},
    {SDLK_INSERT, pc::NamedKey::Insert}, {SDLK_DELETE, pc::NamedKey::Delete},     {SDLK_PAGEUP, pc::NamedKey::PageUp},
    {SDLK_PAGEDOWN, pc::NamedKey::PageDown},
    {SDLK_F1, pc::NamedKey::F1},   {SDLK_F2, pc::NamedKey::F2},   {SDLK_F3, pc::NamedKey::F3},   {SDLK_F4, pc::NamedKey::F4},
    {SDLK_F5, pc::NamedKey::F5},   {SDLK_F6, pc::NamedKey::F6},   {SDLK_F7, pc::NamedKey::F7},   {SDLK_F8, pc::NamedKey::F8},
    {SDLK_F9, pc::NamedKey::F9},   {SDLK_F10, pc::NamedKey::F10}, {SDLK_F11, pc::NamedKey::F11}, {SDLK_F12, pc::NamedKey::F12},
    {SDLK_RETURN, pc::NamedKey::Enter}, {SDLK_KP_ENTER, pc::NamedKey::Enter}, {SDLK_BACKSPACE, pc::NamedKey::Backspace},
    {SDLK_TAB, pc::NamedKey::Tab},      {SDLK_ESCAPE, pc::NamedKey::Escape},
};

// The keypad with Num Lock off is the PC's second cursor block; with it on, its digits are
// text.
struct KeypadKey {
    SDL_Keycode key;
    pc::NamedKey cursorKey;
};
constexpr KeypadKey kKeypadKeys[] = {
    {SDLK_KP_8, pc::NamedKey::Up},   {SDLK_KP_2, pc::NamedKey::Down}, {SDLK_KP_6, pc::NamedKey::Right},
    {SDLK_KP_4, pc::NamedKey::Left}, {SDLK_KP_7, pc::NamedKey::Home}, {SDLK_KP_1, pc::NamedKey::End},
    {SDLK_KP_9, pc::NamedKey::PageUp}, {SDLK_KP_3, pc::NamedKey::PageDown}, {SDLK_KP_0, pc::NamedKey::Insert},
    {SDLK_KP_PERIOD, pc::NamedKey::Delete},
};

pc::NamedKey NamedKeyOf(SDL_Keycode key, std::uint16_t modifiers) {
    for (const KeypadKey& k : kKeypadKeys) {
        if (k.key == key) return (modifiers & KMOD_NUM) ? pc::NamedKey::None : k.cursorKey;
    }
    for (const SdlNamedKey& k : kNamedKeys) {
        if (k.key == key) return k.named;
    }
    return pc::NamedKey::None;
}

}  // namespace

KeyResult TranslateKeyDown(SDL_Keycode key, SDL_Scancode scancode, std::uint16_t modifiers) {
    pc::KeyPress press;
    press.pause = key == SDLK_PAUSE;
    press.system = (modifiers & KMOD_GUI) != 0;
    press.modifiers = {(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0, (modifiers & KMOD_LALT) != 0};
    // Right Alt is AltGr, which types the layout's third characters.
    press.altGr = (modifiers & (KMOD_RALT | KMOD_MODE)) != 0;
    press.named = NamedKeyOf(key, modifiers);
    // SDL's key codes for the keys that type a character are that character.
    if ((key & SDLK_SCANCODE_MASK) == 0) press.character = static_cast<char32_t>(key);
    // SDL numbers its letter positions alphabetically, as the kit's table is kept.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) press.letterKey = scancode - SDL_SCANCODE_A;

    // The window's own: Alt+Enter, ahead of what Enter is to the PC.
    const pc::Modifiers& m = press.modifiers;
    if (!press.pause && !press.system && press.named == pc::NamedKey::Enter && m.alt && !m.ctrl && !m.shift) {
        return {KeyAction::ToggleFullScreen, 0};
    }
    const pc::KeyResult r = pc::TranslateKeyPress(press);
    switch (r.action) {
    case pc::KeyAction::NotOurs: return {KeyAction::NotOurs, 0};
    case pc::KeyAction::Dropped: return {KeyAction::Dropped, 0};
    case pc::KeyAction::Word: return {KeyAction::Word, r.word};
    case pc::KeyAction::Break: return {KeyAction::Break, 0};
    case pc::KeyAction::Character: break;
    }
    // A character key: its character comes as text, on whatever layout.
    return {KeyAction::Text, 0};
}

}  // namespace presenters::window
