// The screen as a screen reader reads it: text in Unicode, pictures as blanks.
#include <gtest/gtest.h>

#include <string>

#include "presenters/testmachine/TestMachine.h"
#include "presenters/web/ScreenText.h"

namespace {

// Writes `cells` (CP437 bytes) from column 0 of row 3 in light grey on black, but where
// `attributes` gives a cell its own.
std::string RowOf(const std::string& cells, const std::string& attributes = {}) {
    presenters::testmachine::TestMachine test;
    pc::TextBuffer& text = test.machine().text;
    for (int column = 0; column < 80; ++column) text.Put(column, 3, ' ', 0x07);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto attribute = i < attributes.size() ? static_cast<std::uint8_t>(attributes[i]) : std::uint8_t{0x07};
        text.Put(static_cast<int>(i), 3, static_cast<std::uint8_t>(cells[i]), attribute);
    }
    return presenters::web::ScreenRowText(text, 3);
}

}  // namespace

TEST(ScreenText, RowsReadAsTheirTextWithPicturesAsBlanks) {
    struct Case {
        std::string cells, attributes, reads;
    } cases[] = {
        {"   [ 1 ]  member application   ", "", "[ 1 ] member application"},
        {"M\x81ller \x01", "", "M\xC3\xBCller \xE2\x98\xBA"},                 // CP437 in Unicode
        {"\xDB\xDB\xDB\xDC\xDF\xB0\xB1\xB2 zyph \xC9\xCD\xBB", "", "zyph"},  // blocks, shades, lines
        {"\xDB\xDB\xDB\xDB", "", ""},                                         // art alone reads as nothing
        {std::string("a\x00" "b\xFF" "c", 5), "", "a b c"},                                 // the blank cells
        {"seen hidden", "\x07\x07\x07\x07\x07\x11\x11\x11\x11\x11\x11", "seen"},  // its own background
        {"blinks", "\x87\x87\x87\x87\x87\x87", "blinks"},                     // blink is not hiding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        EXPECT_EQ(RowOf(c.cells, c.attributes), c.reads);
    }
}
