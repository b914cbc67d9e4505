#include "presenters/window/WindowKeys.h"

namespace pc::window {

namespace {

using kit::NamedKey;

struct SdlNamedKey {
    SDL_Keycode key;
    NamedKey named;
};
constexpr SdlNamedKey kNamedKeys[] = {
    {SDLK_UP, NamedKey::Up},         {SDLK_DOWN, NamedKey::Down},         {SDLK_RIGHT, NamedKey::Right},
    {SDLK_LEFT, NamedKey::Left},     {SDLK_HOME, NamedKey::Home},         {SDLK_END, NamedKey::End},
    {SDLK_INSERT, NamedKey::Insert}, {SDLK_DELETE, NamedKey::Delete},     {SDLK_PAGEUP, NamedKey::PageUp},
    {SDLK_PAGEDOWN, NamedKey::PageDown},
    {SDLK_F1, NamedKey::F1},   {SDLK_F2, NamedKey::F2},   {SDLK_F3, NamedKey::F3},   {SDLK_F4, NamedKey::F4},
    {SDLK_F5, NamedKey::F5},   {SDLK_F6, NamedKey::F6},   {SDLK_F7, NamedKey::F7},   {SDLK_F8, NamedKey::F8},
    {SDLK_F9, NamedKey::F9},   {SDLK_F10, NamedKey::F10}, {SDLK_F11, NamedKey::F11}, {SDLK_F12, NamedKey::F12},
    {SDLK_RETURN, NamedKey::Enter}, {SDLK_KP_ENTER, NamedKey::Enter}, {SDLK_BACKSPACE, NamedKey::Backspace},
    {SDLK_TAB, NamedKey::Tab},      {SDLK_ESCAPE, NamedKey::Escape},
};

// The keypad with Num Lock off is the PC's second cursor block; with it on, its digits are
// text.
struct KeypadKey {
    SDL_Keycode key;
    NamedKey cursorKey;
};
constexpr KeypadKey kKeypadKeys[] = {
    {SDLK_KP_8, NamedKey::Up},   {SDLK_KP_2, NamedKey::Down}, {SDLK_KP_6, NamedKey::Right},
    {SDLK_KP_4, NamedKey::Left}, {SDLK_KP_7, NamedKey::Home}, {SDLK_KP_1, NamedKey::End},
    {SDLK_KP_9, NamedKey::PageUp}, {SDLK_KP_3, NamedKey::PageDown}, {SDLK_KP_0, NamedKey::Insert},
    {SDLK_KP_PERIOD, NamedKey::Delete},
};

NamedKey NamedKeyOf(SDL_Keycode key, std::uint16_t modifiers) {
    for (const KeypadKey& k : kKeypadKeys) {
        if (k.key == key) return (modifiers & KMOD_NUM) ? NamedKey::None : k.cursorKey;
    }
    for (const SdlNamedKey& k : kNamedKeys) {
        if (k.key == key) return k.named;
    }
    return NamedKey::None;
}

}  // namespace

KeyResult TranslateKeyDown(SDL_Keycode key, SDL_Scancode scancode, std::uint16_t modifiers) {
    kit::KeyPress press;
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
    const kit::Modifiers& m = press.modifiers;
    if (!press.pause && !press.system && press.named == kit::NamedKey::Enter && m.alt && !m.ctrl && !m.shift) {
        return {KeyAction::ToggleFullScreen, 0};
    }
    const kit::KeyResult r = kit::TranslateKeyPress(press);
    switch (r.action) {
    case kit::KeyAction::NotOurs: return {KeyAction::NotOurs, 0};
    case kit::KeyAction::Dropped: return {KeyAction::Dropped, 0};
    case kit::KeyAction::Word: return {KeyAction::Word, r.word};
    case kit::KeyAction::Break: return {KeyAction::Break, 0};
    case kit::KeyAction::Character: break;
    }
    // A character key: its character comes as text, on whatever layout.
    return {KeyAction::Text, 0};
}

}  // namespace pc::window
