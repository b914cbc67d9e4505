/*
 * Checks how the raw bytes of an answer file become UTF-8 text: a CR LF pair turns into one
 * newline, while a CR or LF on its own turns into its code page 437 glyph. One test compares
 * chosen inputs with exact text; the other puts all 256 byte values through and scans the result.
 */
#include "AnswerView.h"

#include <gtest/gtest.h>

#include <string>

using tools::AnswerFileAsText;

TEST(AnswerView, ShowsEachByteAsTheScreenShowedIt) {
    struct Case {
        const char* what;
        // Bytes that include a zero need an explicit length, as in the \0H row, or the string
        // would end before it.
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
    // The bytes rise, so LF comes before CR and no pair forms; the only newline is the one added
    // at the end, which is cut off here.
    for (const char c : text.substr(0, text.size() - 1)) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_TRUE(u >= 0x20 && u != 0x7F) << "control byte " << int(u);
    }
    // Nor a C1 control in UTF-8 (U+0080-U+009F, C2 80 to C2 9F), which some terminals obey.
    for (std::size_t at = text.find('\xC2'); at != std::string::npos; at = text.find('\xC2', at + 1))
        EXPECT_GE(static_cast<unsigned char>(text[at + 1]), 0xA0);
}
