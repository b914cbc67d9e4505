// Browser key events to the PC's key words: the same words the terminal gives for each key.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "presenters/web/WebKeys.h"

namespace {

using presenters::web::KeyAction;
using presenters::web::KeyResult;
using presenters::web::Modifiers;

constexpr Modifiers kNone{};
constexpr Modifiers kShift{true, false, false, false};
constexpr Modifiers kCtrl{false, true, false, false};
constexpr Modifiers kAlt{false, false, true, false};
constexpr Modifiers kAltGr{false, true, true, false};
constexpr Modifiers kMeta{false, false, false, true};

KeyResult Word(std::uint16_t w) { return {KeyAction::Word, w}; }
constexpr KeyResult kDropped{KeyAction::Dropped, 0};
constexpr KeyResult kNotOurs{KeyAction::NotOurs, 0};
constexpr KeyResult kBreak{KeyAction::Break, 0};

}  // namespace

TEST(WebKeys, KeyEventsGiveTheTerminalsWords) {
    struct Case {
        const char* key;
        const char* code;
        Modifiers modifiers;
        KeyResult result;
    } cases[] = {
        {"a", "KeyA", kNone, Word('a')},
        {"A", "KeyA", kShift, Word('A')},
        {"1", "Digit1", kNone, Word('1')},
        {" ", "Space", kNone, Word(' ')},
        {"\xC3\xBC", "BracketLeft", kNone, Word(0x81)},    // ü is 81h
        {"\xE2\x82\xAC", "KeyE", kAltGr, kDropped},        // € is not in code page 437
        {"@", "KeyQ", kAltGr, Word('@')},                  // AltGr's character
        {"Enter", "Enter", kNone, Word(13)},
        {"Backspace", "Backspace", kNone, Word(8)},
        {"Tab", "Tab", kNone, Word(9)},
        {"Tab", "Tab", kShift, Word(0x0F00)},
        {"Escape", "Escape", kNone, Word(27)},
        {"ArrowUp", "ArrowUp", kNone, Word(0x4800)},
        {"ArrowDown", "ArrowDown", kNone, Word(0x5000)},
        {"ArrowLeft", "ArrowLeft", kNone, Word(0x4B00)},
        {"ArrowRight", "ArrowRight", kCtrl, Word(0x7400)},
        {"Home", "Home", kNone, Word(0x4700)},
        {"End", "End", kNone, Word(0x4F00)},
        {"PageUp", "PageUp", kNone, Word(0x4900)},
        {"PageDown", "PageDown", kNone, Word(0x5100)},
        {"PageDown", "PageDown", kCtrl, Word(0x7600)},
        {"Insert", "Insert", kNone, Word(0x5200)},
        {"Delete", "Delete", kNone, Word(0x5300)},
        {"F1", "F1", kNone, Word(0x3B00)},
        {"F5", "F5", kShift, Word(0x5800)},
        {"F10", "F10", kAlt, Word(0x7100)},
        {"F12", "F12", kNone, Word(0x8600)},
        {"ArrowUp", "ArrowUp", kShift, kDropped},            // the PC has no Shift+Up code
        {"F5", "F5", Modifiers{true, true, false, false}, kDropped},  // two modifiers at once
        {"x", "KeyX", kAlt, Word(0x2D00)},
        {"q", "KeyQ", kAlt, Word(0x1000)},
        {"\xC5\x93", "KeyQ", kAlt, Word(0x1000)},  // Alt+Q by where the key sits
        {"1", "Digit1", kAlt, kDropped},
        {"c", "KeyC", kCtrl, kBreak},
        {"Pause", "Pause", kNone, kBreak},
        {"Cancel", "Pause", kCtrl, kBreak},
        {"h", "KeyH", kCtrl, Word(8)},
        {"2", "Digit2", kCtrl, Word(0x0300)},
        {"v", "KeyV", kCtrl, kNotOurs},  // the browser pastes
        {"F5", "F5", kNone, kNotOurs},   // the browser reloads
        {"+", "Equal", Modifiers{true, true, false, false}, kNotOurs},  // zoom
        {"-", "Minus", kCtrl, kNotOurs},
        {"0", "Digit0", kCtrl, kNotOurs},
        {"I", "KeyI", Modifiers{true, true, false, false}, kNotOurs},  // the browser's tools
        // The browser's address bar, tabs, windows, reload, find, print and save, its tab
        // switch and its history; the page's own F6.
        {"l", "KeyL", kCtrl, kNotOurs}, {"t", "KeyT", kCtrl, kNotOurs}, {"n", "KeyN", kCtrl, kNotOurs},
        {"w", "KeyW", kCtrl, kNotOurs}, {"r", "KeyR", kCtrl, kNotOurs}, {"f", "KeyF", kCtrl, kNotOurs},
        {"p", "KeyP", kCtrl, kNotOurs}, {"s", "KeyS", kCtrl, kNotOurs},
        {"Tab", "Tab", kCtrl, kNotOurs},
        {"ArrowLeft", "ArrowLeft", kAlt, kNotOurs}, {"ArrowRight", "ArrowRight", kAlt, kNotOurs},
        {"F6", "F6", kNone, kNotOurs},
        {"e", "KeyE", kCtrl, Word(5)},  // the PC keeps the Ctrl+letters the browser leaves
        {"Unidentified", "", kNone, kNotOurs},  // a soft keyboard's key: its text comes as input
        {"Process", "KeyA", kNone, kNotOurs},   // an IME's key: its text comes at composition end
        {"r", "KeyR", kMeta, kNotOurs},
        {"Shift", "ShiftLeft", kShift, kNotOurs},
        {"Dead", "BracketRight", kNone, kNotOurs},
        {"CapsLock", "CapsLock", kNone, kNotOurs},
        {"", "", kNone, kNotOurs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.code);
        const KeyResult r = presenters::web::TranslateKey(c.key, c.code, c.modifiers);
        EXPECT_EQ(int(r.action), int(c.result.action));
        EXPECT_EQ(r.word, c.result.word);
    }
}

// A long paste is typed in pieces of a fixed size as room allows: cut anywhere, and with any
// room, the keys are those of the whole text, a CR LF across a cut still one Enter and a
// character split across a cut typed once.
TEST(WebKeys, TextTypedInPiecesGivesTheKeysOfTheWhole) {
    const std::string text = "a\r\nM\xC3\xBCller\r\n\xE2\x96\x88\r\xF0\x9F\x98\x80z";
    std::vector<std::uint16_t> whole;
    pc::TypeText(text, [&whole](std::uint16_t w) { whole.push_back(w); });
    ASSERT_EQ(whole.size(), 12u);  // the emoji is not in code page 437
    // A piece holds at least one whole character, the longest being 4 bytes.
    for (std::size_t piece = 4; piece <= text.size(); ++piece) {
        for (int room : {1, 3, 100}) {
            SCOPED_TRACE(testing::Message() << "piece " << piece << " room " << room);
            std::vector<std::uint16_t> typed;
            bool afterCr = false;
            std::size_t at = 0;
            for (int turn = 0; at < text.size() && turn < 100; ++turn) {
                const std::size_t end = std::min(at + piece, text.size());
                int left = room;  // the queue is emptied between turns
                at += presenters::web::TypeTextPiece(
                    std::string_view(text).substr(at, end - at), end == text.size(), afterCr,
                    [&left] { return left > 0; }, [&](std::uint16_t w) { typed.push_back(w); --left; });
            }
            EXPECT_EQ(at, text.size());
            EXPECT_EQ(typed, whole);
        }
    }
}
