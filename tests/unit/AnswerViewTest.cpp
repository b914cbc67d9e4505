/*
 * Checks how a file's CP437 bytes become UTF-8 text in which only a CR LF pair ends a line and
 * other control bytes turn into visible glyphs. The whole-file call sets the expected text, and
 * the piecewise converter must match it: pieces go through Feed in file order, then Finish once,
 * which settles a held CR and closes an unfinished line. File names follow a separate rule, with a
 * question mark for what may not be shown.
 */
#include "AnswerView.h"

#include <gtest/gtest.h>

#include <string>

using tools::AnswerFileAsText;

TEST(AnswerView, ShowsEachByteAsTheScreenShowedIt) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"a file's lines", std::string("bbs name       : THE GRID\r\n        : \r\n"),
         "bbs name       : THE GRID\n        : \n"},
        {"a title-setting sequence typed as an answer", std::string("request : \x1b]0;owned\a\r\n"),
         "request : \u2190]0;owned\u2022\n"},
        {"a CR or an LF on its own", std::string("a\rb\nc\n\r\r\n"), "a\u266Ab\u25D9c\u25D9\u266A\n"},
        {"the zero byte of an extended key, and its code", std::string("\0H\r\n", 4), " H\n"},
        {"the top half and the house", std::string("\x82\xDB\x7F\xFF\r\n"), "\u00E9\u2588\u2302\u00A0\n"},
        {"a last line with no CR LF", std::string("cut"), "cut\n"},
        {"an empty file", std::string(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AnswerFileAsText(c.bytes), c.text);
    }
}

TEST(AnswerView, NoByteReachesTheTerminalAsAControlCharacter) {
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    const std::string text = AnswerFileAsText(every);
    // Ascending order puts LF (10) before CR (13), so the input has no CR LF pair. The text's one
    // newline is the line end added after the last byte, and it is cut off here because it would
    // fail the check.
    for (const char c : text.substr(0, text.size() - 1)) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "control byte " << int(u);
    }
    // Nor a C1 control in UTF-8 (U+0080-U+009F, C2 80 to C2 9F), which some terminals obey.
    for (std::size_t at = text.find('\xC2'); at != std::string::npos; at = text.find('\xC2', at + 1))
        EXPECT_GE(static_cast<unsigned char>(text[at + 1]), 0xA0);
}

TEST(AnswerView, APieceAtATimeGivesTheWholeFilesTextWhereverThePiecesAreCut) {
    const std::string file = std::string("a\r\nb\rc\r\r\n\x1b[2J\r", 15) + std::string("\0\xFF\r\n", 4);
    const std::string whole = AnswerFileAsText(file);
    // Cuts at 0 and at the full size give an empty piece. A cut at 2 parts the first CR from its
    // LF, so the converter has to remember the CR between calls.
    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
        SCOPED_TRACE(cut);
        tools::AnswerText text;
        std::string out;
        text.Feed(std::string_view(file).substr(0, cut), out);
        text.Feed(std::string_view(file).substr(cut), out);
        text.Finish(out);
        EXPECT_EQ(out, whole);
    }
    // A CR held at a piece's end that the file ends on is its glyph, then the line end.
    tools::AnswerText text;
    std::string out;
    text.Feed("x\r", out);
    text.Finish(out);
    EXPECT_EQ(out, "x\u266A\n");
}

// Valid UTF-8 passes unchanged, a two-byte C1 control becomes one question mark, and so does each
// stray byte.
TEST(AnswerView, AFileNameIsShownWithNoControlCharacterInIt) {
    EXPECT_EQ(tools::ShownName("zyph_bbs.req"), "zyph_bbs.req");
    EXPECT_EQ(tools::ShownName("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(tools::ShownName("a\x1b]0;owned\x07z"), "a?]0;owned?z");
    EXPECT_EQ(tools::ShownName("c1\xC2\x9B" "2J"), "c1?2J");   // CSI as a C1 control
    EXPECT_EQ(tools::ShownName("raw\x9B" "2J\xFF"), "raw?2J?");  // not UTF-8 at all
}
