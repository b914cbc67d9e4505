// The whole run on the test machine: prompt, intro, menu loop and the ways out.
#include <gtest/gtest.h>

#include "presenters/testmachine/TestMachine.h"
#include "program/screens/ScreenImages.h"
#include "program/shell/Shell.h"

using presenters::testmachine::KeysRanOut;
using presenters::testmachine::TestMachine;

namespace {

constexpr std::uint8_t kEsc = 27;

struct ExitCase {
    const char* name;
    std::vector<int> keys;  // bytes; a negative number -n is an extended key with scan code n
    int exitCode;
};

void Script(TestMachine& tm, const std::vector<int>& keys) {
    for (int k : keys) {
        if (k < 0) tm.TypeExtended(static_cast<std::uint8_t>(-k));
        else tm.TypeByte(static_cast<std::uint8_t>(k));
    }
}

}  // namespace

TEST(Shell, EveryExitKeyEndsWithTheClosingScreenAndCodeZero) {
    const ExitCase cases[] = {
        {"x", {'n', ' ', 'x'}, 0},
        {"X", {'n', ' ', 'X'}, 0},
        {"q", {'n', ' ', 'q'}, 0},
        {"Q", {'n', ' ', 'Q'}, 0},
        {"Esc", {'n', ' ', kEsc}, 0},
        {"Page Down is 0 then Q", {'n', ' ', -81}, 0},
        {"Shift+F5 is 0 then X", {'n', ' ', -88}, 0},
        {"keys that do nothing first", {'n', ' ', '5', 13, ' ', -72, -75, -77, -80, 'x'}, 0},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine tm;
        Script(tm, c.keys);
        EXPECT_EQ(tm.Run(RunShell), c.exitCode);
        EXPECT_EQ(tm.KeysLeft(), 0u);
        EXPECT_TRUE(tm.CursorVisible());
        EXPECT_EQ(tm.CursorColumn(), 1);
        EXPECT_EQ(tm.CursorRow(), 1);
        EXPECT_EQ(tm.machine().video.Shape(), (pc::CursorShape{6, 7}));
    }
}

TEST(Shell, PromptEchoesTheUpperCasedKeyInLightGrey) {
    // With no module to play, Y's music start fails and says so right behind the echo.
    struct Echo {
        int key;
        std::uint8_t shown;
        int cursorColumn, cursorRow;
        const char* behind;
    } cases[] = {{'y', 'Y', 1, 6, "Not a mod"},
                 {'Y', 'Y', 1, 6, "Not a mod"},
                 {'n', 'N', 47, 5, nullptr},
                 {13, ' ', 1, 5, nullptr}};
    for (const Echo& e : cases) {
        SCOPED_TRACE(e.key);
        TestMachine tm;
        tm.LookAt([&] {
            EXPECT_EQ(tm.CursorColumn(), 46);
            EXPECT_EQ(tm.CursorRow(), 5);
        });
        tm.TypeByte(static_cast<std::uint8_t>(e.key));
        // The intro's palette capture is the first port access after the echo.
        tm.LookAtNextPortWrite([&] {
            if (e.key != 13) {
                EXPECT_EQ(tm.CharAt(46, 5), e.shown);
                EXPECT_EQ(tm.AttributeAt(46, 5), 0x07);
            }
            if (e.behind) {
                EXPECT_EQ(tm.Text(47, 5, 9), e.behind);
            } else {
                for (int c = 47; c <= 80; ++c) EXPECT_EQ(tm.CharAt(c, 5), MusicPromptScreen.bytes[(4 * 80 + c - 1) * 2]) << c;
            }
            EXPECT_EQ(tm.CursorRow(), e.cursorRow);
            EXPECT_EQ(tm.CursorColumn(), e.cursorColumn);
        });
        EXPECT_THROW(tm.Run(RunShell), KeysRanOut);
        EXPECT_EQ(MenuChoice, e.shown == ' ' ? 13 : e.shown);
    }
}

TEST(Shell, ExtendedKeyAtThePromptEchoesItsZeroAndEndsTheIntroWithItsScanCode) {
    TestMachine tm;
    tm.TypeExtended(72);  // Up: 0, then 72
    tm.LookAtNextPortWrite([&] {
        EXPECT_EQ(tm.CharAt(46, 5), 0);  // the zero byte, drawn as its glyph: a blank cell
        EXPECT_EQ(tm.CursorColumn(), 47);
    });
    // Nothing more is typed: the intro's read takes the 72, so the run gets as far as the
    // menu's first read before the script runs out.
    try {
        tm.Run(RunShell);
        ADD_FAILURE() << "the run ended";
    } catch (const KeysRanOut&) {
    }
    EXPECT_EQ(MenuChoice, 0);
    EXPECT_FALSE(tm.CursorVisible());
    EXPECT_EQ(tm.machine().dac.TextColour(15), (pc::DacColour{63, 63, 63}));  // the menu faded in
}

TEST(Shell, ExtendedKeyOnTheIntroLeavesItsScanCodeForTheMenu) {
    TestMachine tm;
    tm.Type("n");
    tm.TypeExtended(81);  // Page Down ends the intro with its 0; the 81 is "Q" on the menu
    EXPECT_EQ(tm.Run(RunShell), 0);
}

TEST(Shell, CtrlBreakAtAKeyReadEndsWith255AndCaret) {
    const std::vector<std::vector<int>> before = {{}, {'n'}, {'n', ' '}, {'n', ' ', '4'}};
    for (const auto& keys : before) {
        SCOPED_TRACE(keys.size());
        TestMachine tm;
        Script(tm, keys);
        tm.TypeBreak();
        EXPECT_EQ(tm.Run(RunShell), 255);
        // "^C" and CR LF at the cursor: the line after it is where the cursor ends.
        const int row = tm.CursorRow() - 1;
        EXPECT_EQ(tm.CursorColumn(), 1);
        bool found = false;
        for (int c = 1; c <= 79; ++c)
            if (tm.CharAt(c, row) == '^' && tm.CharAt(c + 1, row) == 'C') found = true;
        EXPECT_TRUE(found);
    }
}
