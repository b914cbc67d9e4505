// The masked field editor on the test machine: what it stores, what it draws, where it
// leaves the cursor and what the speaker does, key by key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/console/Console.h"
#include "program/console/Runtime.h"
#include "program/input/EditField.h"
#include "presenters/testmachine/TestMachine.h"

using presenters::testmachine::KeysRanOut;
using presenters::testmachine::TestMachine;

namespace {

// The field starts here; the rows around it are covered with a shade the editor never
// writes, so every cell it does touch shows.
constexpr int kColumn = 10;
constexpr int kRow = 5;
constexpr std::uint8_t kShade = 0xB0;
constexpr std::uint8_t kShadeAttribute = 0x07;

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
// A negative number -n in a key list is an extended key: 0, then scan code n.
constexpr int kLeft = -75;
constexpr int kUp = -72;

const std::string kPhone = "[   ]   -    ";
const std::string k19 = std::string(19, ' ');

struct Outcome {
    ShortString answer;
    bool ended = false;  // false: it was still waiting for a key when the script ran out
};

// Runs one EditField call at (kColumn, kRow) in white on black; the script may leave it
// waiting, so a test can look at a field in mid-edit.
Outcome RunEditor(TestMachine& tm, const std::string& fieldTemplate, std::uint8_t fill, const std::vector<int>& keys) {
    for (int row = kRow - 1; row <= kRow + 1; ++row)
        for (int column = 0; column < 80; ++column) tm.machine().text.Put(column, row - 1, kShade, kShadeAttribute);
    for (int k : keys) {
        if (k < 0) tm.TypeExtended(static_cast<std::uint8_t>(-k));
        else tm.TypeByte(static_cast<std::uint8_t>(k));
    }
    Outcome out;
    try {
        const int code = tm.Run([&] {
            StartRuntime();
            StartConsole();
            SetTextColor(15);
            SetTextBackground(0);
            PlaceCursor(kColumn, kRow);
            EditField(out.answer, ShortString(fieldTemplate), fill);
            EndProgram(0);
        });
        EXPECT_EQ(code, 0);
        out.ended = true;
    } catch (const KeysRanOut&) {
    }
    return out;
}

std::vector<int> Keys(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the field's row must show from kColumn on; every other cell of the three rows
// keeps its shade.
void ExpectRow(const TestMachine& tm, const std::string& cells) {
    EXPECT_EQ(tm.Text(kColumn, kRow, static_cast<int>(cells.size())), cells);
    for (int row = kRow - 1; row <= kRow + 1; ++row)
        for (int column = 1; column <= 80; ++column) {
            const bool field = row == kRow && column >= kColumn && column < kColumn + static_cast<int>(cells.size());
            if (field) {
                EXPECT_EQ(tm.AttributeAt(column, row), 0x0F) << column;
            } else {
                EXPECT_EQ(tm.CharAt(column, row), kShade) << column << "," << row;
                EXPECT_EQ(tm.AttributeAt(column, row), kShadeAttribute) << column << "," << row;
            }
        }
}

void ExpectRefusalTones(const TestMachine& tm, std::size_t count) {
    const auto tones = tm.Tones();
    ASSERT_EQ(tones.size(), count);
    for (const auto& tone : tones) {
        EXPECT_EQ(tone.hz, 440u);
        EXPECT_EQ(tone.durationUs, 50'000u);
    }
}

struct EditCase {
    const char* name;
    std::string fieldTemplate;
    std::uint8_t fill;
    std::vector<int> keys;
    std::string answer;
    std::string cells;  // the row from kColumn on, as far as the editor drew
    int cursorColumn;   // on kRow
    bool ended;
    std::size_t tones;
};

}  // namespace

TEST(EditField, KeysAnswersCellsCursorAndTones) {
    const std::string typed19 = "abcdefghijklmnopqrs";
    const EditCase cases[] = {
        // Enter on an any-key position is stored, and the console's CR takes the cursor
        // to column 1.
        {"abc Enter", k19, ' ', Keys("abc\r"), "abc\r", "abc" + std::string(16, ' '), 1, true, 0},
        {"Enter at once", k19, ' ', {kEnter}, "\r", k19, 1, true, 0},
        {"full field ignores a key, Enter adds nothing", k19, ' ', Keys(typed19 + "t\r"), typed19, typed19, 29, true, 0},
        {"full field Backspace", k19, ' ', Keys(typed19) + std::vector<int>{kBackspace}, typed19.substr(0, 18),
         typed19.substr(0, 18) + " ", 28, false, 0},
        {"Backspace first on an editable start", k19, ' ', {kBackspace}, "", k19, kColumn, false, 1},

        {"phone on entry", kPhone, '.', {}, "[", "[...]...-....", 11, false, 0},
        {"phone 123 steps over ]", kPhone, '.', Keys("123"), "[123]", "[123]...-....", 15, false, 0},
        {"phone typed full", kPhone, '.', Keys("1234567890"), "[123]456-7890", "[123]456-7890", 23, false, 0},
        {"phone full ignores keys", kPhone, '.', Keys("1234567890xy"), "[123]456-7890", "[123]456-7890", 23, false, 0},
        {"phone 12 Enter appends the ]", kPhone, '.', Keys("12\r"), "[12\r]", "[12.]...-....", 2, true, 0},
        {"phone letters are any keys", kPhone, ' ', Keys("ab"), "[ab", "[ab ]   -    ", 13, false, 0},
        {"phone Backspace after ]", kPhone, '.', Keys("123\b"), "[12", "[12.]...-....", 13, false, 0},
        {"phone Backspace over -", kPhone, '.', Keys("123456\b"), "[123]45", "[123]45.-....", 17, false, 0},
        {"phone Backspace in a full field", kPhone, '.', Keys("1234567890\b"), "[123]456-789", "[123]456-789.", 22, false, 0},
        {"phone back to [ then refused", kPhone, '.', Keys("123\b\b\b\b"), "[", "[...]...-....", 11, false, 1},

        {"digits drop the rest", "0000", '.', Keys("a !") + std::vector<int>{kLeft, kUp, 0x82} + Keys("7\r"), "7", "7...",
         11, true, 0},
        {"letters upper-cased, others dropped", "AAAAA", '.', Keys("q5 ") + std::vector<int>{0x82, 0xE9} + Keys("z"), "QZ",
         "QZ...", 12, false, 0},
        {"letters take the scan codes of arrows", "AAAAA", '.', {kLeft, kUp, kEnter}, "KH", "KH...", 12, true, 0},
        {"any key takes both halves of an arrow", k19, ' ', {kLeft, kUp}, std::string("\0K\0H", 4),
         std::string("\0K\0H", 4) + std::string(15, ' '), 14, false, 0},
        {"any key takes Esc Tab Ctrl+C and high bytes", k19, ' ', {27, 9, 3, 0x82, 0xFF}, "\x1B\t\x03\x82\xFF",
         "\x1B\t\x03\x82\xFF" + std::string(14, ' '), 15, false, 0},

        {"_ between digits", "00_00", '.', Keys("12"), "12 ", "12 ..", 13, false, 0},
        {"_ Backspace takes the blank and the 2", "00_00", '.', Keys("12\b"), "1", "1. ..", 11, false, 0},
        // Two fixed characters in a row are both passed over, back to the digit before them.
        {"Backspace over ] and - together", "00]-00", '.', Keys("123\b\b"), "1", "1.]-..", 11, false, 0},
        {"leading _ stays an underscore", "_00", '.', Keys("12"), "_12", " 12", 13, false, 0},
        {"no editable position", "n/a", '.', Keys("x\bA\r"), "n/a", "n/a", 13, true, 1},
        // An upper-case A is a letter position wherever it stands, so N/A is not all fixed.
        {"N/A ends in a letter position", "N/A", '.', Keys("x"), "N/X", "N/X", 13, false, 0},
        {"lowercase a is a literal", "a0a", '.', Keys("5"), "a5a", "a5a", 13, false, 0},
        {"fill redrawn by Backspace", "    ", '.', Keys("ab\b"), "a", "a...", 11, false, 0},
        {"empty template", "", '.', Keys("x\b\r"), "", "", kColumn, true, 1},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestMachine tm;
        const Outcome out = RunEditor(tm, c.fieldTemplate, c.fill, c.keys);
        EXPECT_EQ(out.ended, c.ended);
        EXPECT_EQ(std::string(out.answer.View()), c.answer);
        ExpectRow(tm, c.cells);
        EXPECT_EQ(tm.CursorColumn(), c.cursorColumn);
        EXPECT_EQ(tm.CursorRow(), kRow);
        ExpectRefusalTones(tm, c.tones);
        EXPECT_EQ(tm.bells(), 0);
    }
}

TEST(EditField, DrawsTheWholeFieldBeforeTheFirstKey) {
    TestMachine tm;
    tm.LookAt([&] {
        EXPECT_EQ(tm.Text(kColumn, kRow, 13), "[:::]:::-::::");
        for (int column = kColumn; column < kColumn + 13; ++column) EXPECT_EQ(tm.AttributeAt(column, kRow), 0x0F);
        EXPECT_EQ(tm.CursorColumn(), kColumn + 1);
    });
    const Outcome out = RunEditor(tm, kPhone, ':', {kEnter});
    EXPECT_TRUE(out.ended);
    // The Enter took the first open position; nothing followed it directly.
    EXPECT_EQ(std::string(out.answer.View()), "[\r");
}

TEST(EditField, BellLeavesTheCursorAndTheEditorFollowsTheScreen) {
    // The 7 is stored but not drawn, so b and c land one cell left of their positions.
    TestMachine tm;
    const Outcome out = RunEditor(tm, k19, ' ', Keys("a\abc"));
    EXPECT_EQ(std::string(out.answer.View()), "a\abc");
    EXPECT_EQ(tm.bells(), 1);
    EXPECT_EQ(tm.Text(kColumn, kRow, 4), "abc ");
    EXPECT_EQ(tm.CursorColumn(), kColumn + 3);

    TestMachine tm2;
    const Outcome back = RunEditor(tm2, k19, ' ', Keys("a\abc\b"));
    EXPECT_EQ(std::string(back.answer.View()), "a\ab");
    EXPECT_EQ(tm2.Text(kColumn, kRow, 4), "ab  ");
    EXPECT_EQ(tm2.CursorColumn(), kColumn + 2);
}

TEST(EditField, LineFeedMovesTheTypingOneRowDown) {
    TestMachine tm;
    const Outcome out = RunEditor(tm, k19, ' ', Keys("a\nb"));
    EXPECT_EQ(std::string(out.answer.View()), "a\nb");
    EXPECT_EQ(tm.Text(kColumn, kRow, 2), "a ");
    EXPECT_EQ(tm.CharAt(kColumn + 1, kRow + 1), 'b');
    EXPECT_EQ(tm.AttributeAt(kColumn + 1, kRow + 1), 0x0F);
    EXPECT_EQ(tm.CursorColumn(), kColumn + 2);
    EXPECT_EQ(tm.CursorRow(), kRow + 1);
}

TEST(EditField, CtrlBreakWhileWaitingEndsTheProgram) {
    TestMachine tm;
    tm.Type("ab");
    tm.TypeBreak();
    ShortString answer;
    const int code = tm.Run([&] {
        StartRuntime();
        StartConsole();
        PlaceCursor(kColumn, kRow);
        EditField(answer, ShortString(k19), ' ');
        EndProgram(0);
    });
    EXPECT_EQ(code, 255);
    EXPECT_EQ(std::string(answer.View()), "ab");
    EXPECT_EQ(tm.Text(kColumn, kRow, 4), "ab^C");
}
