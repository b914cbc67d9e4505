// The VGA's picture of text mode: cells, the ninth dot column, the cursor, the DAC's colours.
#include <gtest/gtest.h>

#include <vector>

#include "presenters/testmachine/TestMachine.h"
#include "presenters/picture/TextModePicture.h"
#include "presenters/picture/VgaFont.h"

namespace {

using pc::Rgb;

// Draws the machine's screen into its own RGBA buffer once, at construction, and answers colour
// lookups from that buffer. A change to the text, DAC, cursor or phase after that doesn't show in
// an existing Picture; build a new one to see it, as the tests below do.
class Picture {
public:
    explicit Picture(pc::Machine& m, pc::BlinkPhase phase = {}) : pixels_(presenters::picture::kPictureBytes) {
        presenters::picture::DrawTextMode(m.text, m.dac, m.video, phase, pixels_.data());
    }
    pc::Rgb At(int x, int y) const {
        // Four bytes a pixel, rows from the top. Dot(3, 2, 0, 0) becomes At(27, 32), whose bytes
        // start at (32 * kWidth + 27) * 4.
        const std::uint8_t* p = &pixels_[(std::size_t(y) * presenters::picture::kWidth + x) * 4];
        // Each lookup also checks that the pixel is fully opaque, so a test that reads a colour
        // covers the alpha byte too.
        EXPECT_EQ(p[3], 0xFF);
        return pc::Rgb{p[0], p[1], p[2]};
    }
    // Dot (x, line) of the cell at zero-based (column, row).
    pc::Rgb Dot(int column, int row, int x, int line) const { return At(column * 9 + x, row * 16 + line); }

private:
    std::vector<std::uint8_t> pixels_;
};

// The colours after scaling to 8 bits a channel. In attribute 0x1E the low digit, 0Eh, gives
// yellow and the high digit, 1, gives blue.
constexpr pc::Rgb kBlue{0, 0, 170};
constexpr pc::Rgb kYellow{255, 255, 85};
constexpr pc::Rgb kLightGrey{170, 170, 170};
constexpr pc::Rgb kBlack{0, 0, 0};

}  // namespace

TEST(VgaPicture, CellShowsItsGlyphInForegroundOverBackground) {
    presenters::testmachine::TestMachine t;
    auto& m = t.machine();
    constexpr std::uint8_t letter = 'A';
    m.text.Put(3, 2, letter, 0x1E);  // yellow on blue
    const Picture picture(m);
    for (int line = 0; line < 16; ++line) {
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << "line " << line << " dot " << x);
            // Bit 7 of a glyph row is its leftmost dot, so x = 0 tests 0x80 and x = 7 tests 0x01.
            const bool lit = presenters::picture::kVgaFont[letter][line] & (0x80 >> x);
            EXPECT_EQ(picture.Dot(3, 2, x, line), lit ? kYellow : kBlue);
        }
        // 'A' is 41h, outside C0h to DFh, so the ninth dot is background whatever the eighth
        // shows.
        EXPECT_EQ(picture.Dot(3, 2, 8, line), kBlue);
    }
    // The neighbours are the cleared screen's light grey on black.
    EXPECT_EQ(picture.Dot(4, 2, 0, 0), kBlack);
    // The last dot of the last cell: 79 * 9 + 8 = 719 and 24 * 16 + 15 = 399.
    EXPECT_EQ(picture.At(719, 399), kBlack);
}

TEST(VgaPicture, FontIsTheVgaGlyphSet) {
    // A few glyphs whose dots every VGA shows the same: the full block, the lower and upper
    // halves that make it up between them, the house (7Fh), and blank 00h, 20h and 0FFh.
    for (int line = 0; line < 16; ++line) {
        EXPECT_EQ(presenters::picture::kVgaFont[0xDB][line], 0xFF);
        EXPECT_EQ(presenters::picture::kVgaFont[0xDC][line] ^ presenters::picture::kVgaFont[0xDF][line], 0xFF) << line;
        if (line >= 8) {
            EXPECT_EQ(presenters::picture::kVgaFont[0xDC][line], 0xFF) << line;
        }
        EXPECT_EQ(presenters::picture::kVgaFont[0x00][line], 0);
        EXPECT_EQ(presenters::picture::kVgaFont[0x20][line], 0);
        EXPECT_EQ(presenters::picture::kVgaFont[0xFF][line], 0);
    }
    int houseDots = 0;
    // Counts scan lines with at least one lit dot, not single dots, so the house needs more than 4
    // of its 16 lines in use.
    for (int line = 0; line < 16; ++line) houseDots += presenters::picture::kVgaFont[0x7F][line] != 0;
    EXPECT_GT(houseDots, 4);
}

TEST(VgaPicture, NinthColumnRepeatsTheEighthOnlyForC0ToDF) {
    presenters::testmachine::TestMachine t;
    auto& m = t.machine();
    // Lays out the whole character set, 80 to a row: C4h is 196, so it lands at column 36, row 2.
    for (int ch = 0; ch < 256; ++ch) m.text.Put(ch % 80, ch / 80, static_cast<std::uint8_t>(ch), 0x1E);
    const Picture picture(m);
    int repeated = 0;
    for (int ch = 0; ch < 256; ++ch) {
        for (int line = 0; line < 16; ++line) {
            SCOPED_TRACE(testing::Message() << "char " << std::hex << ch << " line " << std::dec << line);
            const pc::Rgb eighth = picture.Dot(ch % 80, ch / 80, 7, line);
            const pc::Rgb ninth = picture.Dot(ch % 80, ch / 80, 8, line);
            const bool lineGraphics = ch >= 0xC0 && ch <= 0xDF;
            EXPECT_EQ(ninth, lineGraphics ? eighth : kBlue);
            // Counts only the line-drawing rows whose ninth dot is lit. Without it, a font with
            // blanks in this range would satisfy the comparison above.
            repeated += lineGraphics && ninth == kYellow;
        }
    }
    EXPECT_GT(repeated, 80);  // the rule was exercised on lit dots, not only on blanks
}

TEST(VgaPicture, CursorFillsItsScanLinesWhileItsBlinkIsOn) {
    presenters::testmachine::TestMachine t;
    auto& m = t.machine();
    m.text.Put(10, 5, ' ', 0x1E);
    m.video.SetCursorPosition(10, 5);
    m.video.SetCursorShape(6, 7);
    // The phase is {cursorOn, charactersOn}; here both are on.
    const Picture on(m, {true, true});
    for (int line = 0; line < 16; ++line) {
        const bool lit = line == 13 || line == 14;
        for (int x = 0; x < 8; ++x) EXPECT_EQ(on.Dot(10, 5, x, line), lit ? kYellow : kBlue) << line << " " << x;
        // The cursor follows the ninth-column rule of the character beneath it, and a blank's
        // ninth dot stays background.
        EXPECT_EQ(on.Dot(10, 5, 8, line), kBlue) << line;
    }
    const Picture off(m, {false, true});
    EXPECT_EQ(off.Dot(10, 5, 0, 13), kBlue);
    m.video.SetCursorShape(0x14, 0);
    const Picture hidden(m, {true, true});
    EXPECT_EQ(hidden.Dot(10, 5, 0, 13), kBlue);
    // With the cursor hidden and bit 7 clear in the attribute, nothing on the screen changes with
    // the phase. Restoring the shape below makes the cursor alone enough to count as blinking.
    EXPECT_FALSE(presenters::picture::PictureBlinks(m.text, m.video));
    m.video.SetCursorShape(6, 7);
    EXPECT_TRUE(presenters::picture::PictureBlinks(m.text, m.video));
}

TEST(VgaPicture, CursorLaidOverThePictureWithoutItIsThePictureWithIt) {
    // A presenter that shows the cursor on its own surface must show exactly what the VGA
    // shows with the cursor in the picture: the same dots, the same colour.
    struct Case {
        const char* what;
        std::uint8_t ch, attribute, start, end;
        pc::BlinkPhase phase;
        bool seen;
    } cases[] = {
        {"an underline on a blank", ' ', 0x1E, 6, 7, {true, true}, true},
        {"a block over a line-drawing character takes the ninth column", 0xC4, 0x4E, 0, 7, {true, true}, true},
        {"a blinking cell in its off phase hides the cursor's colour too", 'A', 0x9E, 6, 7, {true, false}, true},
        {"the cursor's off phase", ' ', 0x1E, 6, 7, {false, true}, false},
        {"a hidden cursor", ' ', 0x1E, 0x20, 0, {true, true}, false},
        {"start past end shows nothing", ' ', 0x1E, 12, 4, {true, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        presenters::testmachine::TestMachine t;
        auto& m = t.machine();
        // The bottom right cell, where the mark's area has to end exactly at the picture's last
        // column and line.
        m.text.Put(79, 24, c.ch, c.attribute);
        m.video.SetCursorPosition(79, 24);
        m.video.SetCursorShape(c.start, c.end);
        std::vector<std::uint8_t> with(presenters::picture::kPictureBytes), laid(presenters::picture::kPictureBytes);
        presenters::picture::DrawTextMode(m.text, m.dac, m.video, c.phase, with.data());
        // Only the cursor's phase is forced off. The characters keep the case's phase, or a
        // blinking cell would differ for a reason other than the cursor.
        presenters::picture::DrawTextMode(m.text, m.dac, m.video, {false, c.phase.charactersOn}, laid.data());
        const auto mark = presenters::picture::CursorMarkOf(m.text, m.dac, m.video, c.phase);
        // When no mark is expected the loop below is skipped, and the two pictures must already be
        // equal.
        ASSERT_EQ(mark.has_value(), c.seen);
        if (mark) {
            for (int y = mark->area.y; y < mark->area.y + mark->area.height; ++y)
                for (int x = mark->area.x; x < mark->area.x + mark->area.width; ++x) {
                    std::uint8_t* p = &laid[(std::size_t(y) * presenters::picture::kWidth + std::size_t(x)) * 4];
                    // The fourth byte is left alone, since the drawn picture has already set it to
                    // 0xFF.
                    p[0] = mark->colour.r, p[1] = mark->colour.g, p[2] = mark->colour.b;
                }
        }
        EXPECT_TRUE(laid == with);
    }
    // Off the screen there is no cell to mark.
    presenters::testmachine::TestMachine t;
    // Columns count from zero, so 80 is the first one past the right edge.
    t.machine().video.SetCursorPosition(80, 3);
    EXPECT_FALSE(presenters::picture::CursorMarkOf(t.machine().text, t.machine().dac, t.machine().video, {true, true}));
}

TEST(VgaPicture, BlinkingCellShowsItsBackgroundInTheOffPhase) {
    presenters::testmachine::TestMachine t;
    auto& m = t.machine();
    // Hides the cursor, so that the blinking reported at the end can come from the attribute
    // alone.
    m.video.SetCursorShape(0x14, 0);
    m.text.Put(0, 0, 0xDB, 0x9E);  // blinking yellow on blue: bit 7 is blink, not a background bit
    EXPECT_EQ(Picture(m, {true, true}).Dot(0, 0, 0, 0), kYellow);
    EXPECT_EQ(Picture(m, {true, false}).Dot(0, 0, 0, 0), kBlue);
    // DBh lies in the range whose ninth dot repeats the eighth, so that dot must go to background
    // along with the rest.
    EXPECT_EQ(Picture(m, {true, false}).Dot(0, 0, 8, 0), kBlue);
    EXPECT_TRUE(presenters::picture::PictureBlinks(m.text, m.video));
}

// The cursor changes every 8 frames and the characters every 16. At 24.5 frames the cursor is in
// its fourth span and the characters in their second, both off; at 32.5 both are on again. The
// half frames keep each sample clear of a boundary, where rounding could tip it either way.
TEST(VgaPicture, BlinkPhasesFollowTheRefresh) {
    const double frame = 1.0 / pc::kRefreshHz;
    struct Case {
        double frames;
        bool cursor, characters;
    } cases[] = {{0.5, true, true}, {7.5, true, true}, {8.5, false, true}, {16.5, true, false}, {24.5, false, false}, {32.5, true, true}};
    for (const Case& c : cases) {
        const pc::BlinkPhase phase = pc::BlinkPhaseAt(c.frames * frame);
        EXPECT_EQ(phase.cursorOn, c.cursor) << c.frames;
        EXPECT_EQ(phase.charactersOn, c.characters) << c.frames;
    }
}

TEST(VgaPicture, ColoursComeFromTheDacThroughTheAttributeMap) {
    presenters::testmachine::TestMachine t;
    auto& m = t.machine();
    m.text.Put(0, 0, 0xDB, 0x06);  // brown: colour 6 is shown through DAC entry 20
    auto setEntry = [&m](int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        // Writing the index to 3C8h starts a new entry, and the three writes to 3C9h then fill
        // red, green and blue in that order, each from 0 to 63.
        m.Out(0x3C8, static_cast<std::uint8_t>(index));
        for (std::uint8_t v : {r, g, b}) m.Out(0x3C9, v);
    };
    EXPECT_EQ(Picture(m).Dot(0, 0, 0, 0), (pc::Rgb{170, 85, 0}));
    // Entry 6 is not the one colour 6 is shown through, so turning it white must leave the brown
    // unchanged.
    setEntry(6, 63, 63, 63);
    EXPECT_EQ(Picture(m).Dot(0, 0, 0, 0), (pc::Rgb{170, 85, 0}));
    setEntry(20, 10, 0, 63);
    // The 6-bit levels are widened to 8 bits: 10 becomes 40 and 63 becomes 255.
    EXPECT_EQ(Picture(m).Dot(0, 0, 0, 0), (pc::Rgb{40, 0, 255}));
    EXPECT_EQ(Picture(m).Dot(1, 0, 0, 0), kBlack);
    m.text.Put(1, 0, 0xDB, 0x07);
    // A second colour shows that rewriting entries 6 and 20 left the others as they were.
    EXPECT_EQ(Picture(m).Dot(1, 0, 0, 0), kLightGrey);
}
