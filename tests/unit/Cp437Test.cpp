// The CP437 table: the glyphs the screens are drawn with, and the way back for typed text.
#include <gtest/gtest.h>

#include <string>

#include "pc/Cp437.h"
#include "pc/Utf8.h"

// Bytes below 0x20 are expected as their screen glyphs, not as controls: 0x0D is the note U+266A.
TEST(Cp437, GlyphsOfTheControlRangeTheBlocksAndTheLastByte) {
    struct Case {
        int byte;
        char32_t cp;
    } cases[] = {
        {0x00, 0x0000}, {0x01, 0x263A}, {0x02, 0x263B}, {0x0D, 0x266A}, {0x1B, 0x2190}, {0x1F, 0x25BC},
        {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0xB0, 0x2591},
        {0xB1, 0x2592}, {0xB2, 0x2593}, {0xC4, 0x2500}, {0xCD, 0x2550}, {0xDB, 0x2588}, {0xDF, 0x2580},
        {0xE1, 0x00DF}, {0xFA, 0x00B7}, {0xF9, 0x2219}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(pc::Cp437ToUnicode(static_cast<std::uint8_t>(c.byte)), c.cp);
    }
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
    // Starts at 1, leaving the zero byte's way back unchecked. The round trip also proves that no
    // two of these bytes share a glyph.
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(pc::UnicodeToCp437(pc::Cp437ToUnicode(static_cast<std::uint8_t>(b))), b);
    }
}

TEST(Cp437, TextOutsideTheCodePageHasNoByte) {
    // U+00C0 would fit in a byte, yet it must fail too: the code point's value is not the CP437
    // byte. The -1 lies outside 0 to 255, so no real byte can be mistaken for it.
    for (char32_t cp : {char32_t{0x20AC}, char32_t{0x00C0}, char32_t{0x1F600}, char32_t{0xFFFD}}) {
        SCOPED_TRACE(static_cast<unsigned>(cp));
        EXPECT_EQ(pc::UnicodeToCp437(cp), -1);
    }
    EXPECT_EQ(pc::UnicodeToCp437(U'\r'), '\r');  // typed control keys stay what they are
}

// Each call adds to the end of the same string: U+00E9 gives C3 A9, and U+2591 gives E2 96 91.
TEST(Cp437, Utf8OfOneTwoAndThreeByteGlyphs) {
    std::string out;
    pc::AppendUtf8(out, U'A');
    pc::AppendUtf8(out, 0x00E9);
    pc::AppendUtf8(out, 0x2591);
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x96\x91");
}
