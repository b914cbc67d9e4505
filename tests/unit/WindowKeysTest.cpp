// A desktop window's key events to the PC's key words: the words the terminal gives for the
// same keys, with characters left to the window system's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TerminalWords.h"
#include "presenters/window/WindowKeys.h"

namespace {

using presenters::window::KeyAction;
using presenters::window::KeyResult;

KeyResult Word(std::uint16_t w) { return {KeyAction::Word, w}; }
constexpr KeyResult kText{KeyAction::Text, 0};
constexpr KeyResult kDropped{KeyAction::Dropped, 0};
constexpr KeyResult kBreak{KeyAction::Break, 0};

KeyResult Down(SDL_Keycode key, std::uint16_t mod, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN) {
    // On a QWERTY layout unless the case says where the key sits.
    if (scancode == SDL_SCANCODE_UNKNOWN && key >= SDLK_a && key <= SDLK_z) {
        scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - SDLK_a));
    }
    return presenters::window::TranslateKeyDown(key, scancode, mod);
}

using presenters::testmachine::TerminalWords;

}  // namespace

TEST(WindowKeys, KeyEventsGiveTheTerminalsWords) {
    struct Case {
        SDL_Keycode key;
        std::uint16_t mod;
        KeyResult result;
        SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    } cases[] = {
        {SDLK_a, KMOD_NONE, kText},                 // characters come as text
        {SDLK_a, KMOD_LSHIFT, kText},
        {SDLK_SPACE, KMOD_NONE, kText},
        {SDLK_q, KMOD_RALT, kText},                 // AltGr: the layout's '@', as text
        {SDLK_q, KMOD_MODE, kText},
        {SDLK_RETURN, KMOD_NONE, Word(13)},
        {SDLK_KP_ENTER, KMOD_NONE, Word(13)},
        {SDLK_BACKSPACE, KMOD_NONE, Word(8)},
        {SDLK_TAB, KMOD_NONE, Word(9)},
        {SDLK_TAB, KMOD_LSHIFT, Word(0x0F00)},
        {SDLK_ESCAPE, KMOD_NONE, Word(27)},
        {SDLK_UP, KMOD_NONE, Word(0x4800)},
        {SDLK_RIGHT, KMOD_RCTRL, Word(0x7400)},
        {SDLK_PAGEDOWN, KMOD_NONE, Word(0x5100)},
        {SDLK_DELETE, KMOD_NONE, Word(0x5300)},
        {SDLK_F1, KMOD_NONE, Word(0x3B00)},
        {SDLK_F5, KMOD_LSHIFT, Word(0x5800)},
        {SDLK_F10, KMOD_LALT, Word(0x7100)},
        {SDLK_F12, KMOD_NONE, Word(0x8600)},
        {SDLK_UP, KMOD_LSHIFT, kDropped},            // the PC has no Shift+Up code
        {SDLK_F5, KMOD_LSHIFT | KMOD_LCTRL, kDropped},
        {SDLK_KP_8, KMOD_NONE, Word(0x4800)},        // Num Lock off: the keypad's cursor keys
        {SDLK_KP_3, KMOD_NONE, Word(0x5100)},
        {SDLK_KP_8, KMOD_NUM, kText},                // Num Lock on: its digits, as text
        {SDLK_x, KMOD_LALT, Word(0x2D00)},
        {SDLK_n, KMOD_LALT, Word(0x3100)},
        {SDLK_a, KMOD_LALT, Word(0x1000), SDL_SCANCODE_Q},  // AZERTY's A sits where Q is
        {SDLK_1, KMOD_LALT, kDropped},
        {SDLK_c, KMOD_LCTRL, kBreak},
        {SDLK_PAUSE, KMOD_NONE, kBreak},
        {SDLK_h, KMOD_LCTRL, Word(8)},
        {SDLK_2, KMOD_LCTRL, Word(0x0300)},
        {SDLK_RETURN, KMOD_LCTRL, kDropped},
        {SDLK_RETURN, KMOD_LALT, {KeyAction::ToggleFullScreen, 0}},
        {SDLK_KP_ENTER, KMOD_LALT, {KeyAction::ToggleFullScreen, 0}},
        {SDLK_r, KMOD_LGUI, {KeyAction::NotOurs, 0}},
        {SDLK_LSHIFT, KMOD_LSHIFT, kText},            // a modifier alone types nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " mod " << c.mod);
        const KeyResult r = Down(c.key, c.mod, c.scancode);
        EXPECT_EQ(int(r.action), int(c.result.action));
        EXPECT_EQ(r.word, c.result.word);
    }
}

TEST(WindowKeys, NamedKeysMatchWhatTheTerminalDecodesFromXterm) {
    // xterm's modifier parameter: 2 Shift, 3 Alt, 5 Ctrl.
    struct Mod {
        std::uint16_t sdl;
        int xterm;
    } mods[] = {{KMOD_NONE, 1}, {KMOD_LSHIFT, 2}, {KMOD_LALT, 3}, {KMOD_LCTRL, 5}};
    struct Key {
        SDL_Keycode key;
        const char* sequence;  // with %d for the modifier parameter
        const char* plain;
    } keys[] = {
        {SDLK_UP, "\x1b[1;%dA", "\x1b[A"},      {SDLK_LEFT, "\x1b[1;%dD", "\x1b[D"},
        {SDLK_HOME, "\x1b[1;%dH", "\x1b[H"},    {SDLK_END, "\x1b[1;%dF", "\x1b[F"},
        {SDLK_PAGEUP, "\x1b[5;%d~", "\x1b[5~"}, {SDLK_INSERT, "\x1b[2;%d~", "\x1b[2~"},
        {SDLK_F1, "\x1b[1;%dP", "\x1bOP"},      {SDLK_F4, "\x1b[1;%dS", "\x1bOS"},
        {SDLK_F6, "\x1b[17;%d~", "\x1b[17~"},   {SDLK_F11, "\x1b[23;%d~", "\x1b[23~"},
    };
    for (const Key& k : keys) {
        for (const Mod& m : mods) {
            char sequence[32];
            if (m.xterm == 1) std::snprintf(sequence, sizeof sequence, "%s", k.plain);
            else std::snprintf(sequence, sizeof sequence, k.sequence, m.xterm);
            SCOPED_TRACE(testing::Message() << "key " << k.key << " xterm modifier " << m.xterm);
            const KeyResult r = Down(k.key, m.sdl);
            const std::vector<std::uint16_t> terminal = TerminalWords(sequence);
            if (terminal.empty()) {
                EXPECT_EQ(int(r.action), int(KeyAction::Dropped));
            } else {
                EXPECT_EQ(int(r.action), int(KeyAction::Word));
                EXPECT_EQ(std::vector<std::uint16_t>{r.word}, terminal);
            }
        }
    }
}

TEST(WindowKeys, TextIsTypedAsCodePageBytesOnlyAfterACharacterKey) {
    struct Case {
        std::string text;
        std::vector<std::uint16_t> words;
    } cases[] = {
        {"a", {'a'}},
        {"@", {'@'}},
        {"\xC3\xBC", {0x81}},              // ü is 81h
        {"\xE2\x82\xAC", {}},              // € is not in code page 437
        {"\xC3\xA9t\xC3\xA9", {0x82, 't', 0x82}},  // a composed run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::uint16_t> typed;
        presenters::window::TranslateTextInput(c.text, [&typed](std::uint16_t w) { typed.push_back(w); });
        EXPECT_EQ(typed, c.words);
    }
    // The text a key press brings is typed only when the key was a character's: Alt+X is
    // its scan code, never an 'x' as well.
    EXPECT_TRUE(presenters::window::KeyTypesText(Down(SDLK_x, KMOD_NONE)));
    EXPECT_TRUE(presenters::window::KeyTypesText(Down(SDLK_q, KMOD_RALT)));
    EXPECT_FALSE(presenters::window::KeyTypesText(Down(SDLK_x, KMOD_LALT)));
    EXPECT_FALSE(presenters::window::KeyTypesText(Down(SDLK_h, KMOD_LCTRL)));
    EXPECT_FALSE(presenters::window::KeyTypesText(Down(SDLK_1, KMOD_LALT)));
}
