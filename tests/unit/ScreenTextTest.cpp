// The screen as a screen reader reads it: text in Unicode, pictures as blanks.
#include <gtest/gtest.h>

#include <string>

#include "presenters/testmachine/TestMachine.h"
#include "presenters/web/ScreenText.h"
#include "program/screens/ScreenImages.h"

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

// The machine's text buffer showing `image`.
struct Shown {
    presenters::testmachine::TestMachine test;
    explicit Shown(const ScreenImage& image) {
        for (int cell = 0; cell < 2000; ++cell) {
            test.machine().text.Put(cell % 80, cell / 80, image.bytes[2 * cell], image.bytes[2 * cell + 1]);
        }
    }
    pc::TextBuffer& text() { return test.machine().text; }
};

}  // namespace

TEST(ScreenText, RowsReadAsAListenerHearsThem) {
    struct Case {
        std::string cells, attributes, reads;
    } cases[] = {
        {"   [ 1 ]  member application   ", "", "[1]  member application"},  // the gap kept, "[ 1 ]" one word
        {"M\x81ller \x01", "", "M\xC3\xBCller \xE2\x98\xBA"},                 // CP437 in Unicode
        {"\xDB\xDB\xDB\xDC\xDF\xB0\xB1\xB2 zyph \xC9\xCD\xBB", "", "zyph"},  // blocks, shades, lines
        {"\xDB\xDB\xDB\xDB", "", ""},                                         // art alone reads as nothing
        {std::string("one\x00" "two\xFF" "six", 11), "", "one two six"},                   // the blank cells
        {"seen hidden", "\x07\x07\x07\x07\x07\x11\x11\x11\x11\x11\x11", "seen"},  // its own background
        {"blinks", "\x87\x87\x87\x87\x87\x87", "blinks"},                     // blink is not hiding
        {"alias    :        h/d.space:", "", "alias:  h/d.space:"},            // two columns stay apart
        {"  t h e   r e v o l u t i o n   -   z y p h  ", "", "the revolution  zyph"},  // letter-spaced
        {"zyph\xFAzyph\xFAzyph\xFAzy yph\xFAzyph\xFAzy", "", ""},              // one motif over and over
        {"......zyph.applic8ion.gener8or..coded.by.oblique..[zyph.productions]......", "",
         "zyph applic8ion gener8or  coded by oblique  [zyph.productions]"},    // dots for blanks
        {"greetz \xFA\xFA lowglow \xFA paperkut -=-=-=-=", "", "greetz  lowglow  paperkut"},  // marks between
        {"datafone : [   ]   -", "", "datafone :"},                              // an empty box says nothing
        {"Zyph_bbs.req  to  Zyph_{bbs shortform}.req", "", "Zyph_bbs.req  to  Zyph_{bbs shortform}.req"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        EXPECT_EQ(RowOf(c.cells, c.attributes), c.reads);
    }
}

TEST(ScreenText, ANewScreenLeadsWithWhatCanBeDoneAndSpellsNothing) {
    Shown menu(MenuScreen);
    const std::string words = presenters::web::ScreenWords(menu.text(), -1, 0);
    EXPECT_EQ(words.rfind("1 member application. 2 support sites app. 3 modding requests. 4 information. "
                          "x exit to your os.", 0), 0u) << words;
    EXPECT_EQ(words.find("zyph\xC2\xB7zyph"), std::string::npos) << words;
    EXPECT_LT(words.size(), 200u) << words;

    Shown closing(ClosingScreen);
    const std::string said = presenters::web::ScreenWords(closing.text(), -1, 0);
    EXPECT_NE(said.find("the revolution"), std::string::npos) << said;
    EXPECT_NE(said.find("mod the boards, draw the scene"), std::string::npos) << said;
    EXPECT_EQ(said.find("t h e"), std::string::npos) << said;
    EXPECT_LT(said.size(), 700u) << said;
}

TEST(ScreenText, AFieldIsItsOwnLabelAndWhatItHolds) {
    Shown form(MemberFormScreen);
    pc::TextBuffer& text = form.text();
    // The cursor at each field's first cell; the row holds two columns of fields.
    EXPECT_EQ(presenters::web::FieldWords(presenters::web::FieldAt(text, 8, 23)), "realname, empty");
    text.Put(23, 7, 'M', 0x07);
    text.Put(24, 7, '1', 0x07);
    EXPECT_EQ(presenters::web::FieldWords(presenters::web::FieldAt(text, 7, 25)), "alias: M1");
    EXPECT_EQ(presenters::web::FieldWords(presenters::web::FieldAt(text, 7, 55)), "h/d.space, empty");
    // A new screen with the cursor in a field says that field before the rest.
    const std::string words = presenters::web::ScreenWords(text, 8, 23);
    EXPECT_EQ(words.rfind("realname, empty.", 0), 0u) << words;
    // A box drawn around an empty answer holds nothing.
    for (int column = 0; column < 80; ++column) text.Put(column, 24, ' ', 0x07);
    const std::string prompt = "want some muzic : [ ]";
    for (std::size_t i = 0; i < prompt.size(); ++i) text.Put(static_cast<int>(i), 24, static_cast<std::uint8_t>(prompt[i]), 0x07);
    EXPECT_EQ(presenters::web::FieldWords(presenters::web::FieldAt(text, 24, 19)), "want some muzic, empty");
    for (int column = 0; column < 80; ++column) text.Put(column, 24, ' ', 0x07);
    // Where no colon leads to the cursor there is no field.
    EXPECT_EQ(presenters::web::FieldAt(text, 24, 10).label, "");
}
