// The PC's display rules against the hardware, and every presenter against the rules: the
// DAC's colours and the cursor's shape, as the terminal's frames and the VGA picture (which
// the page and the window show) each have them.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "pc/VgaDac.h"
#include "pc/VideoBios.h"
#include "presenters/picture/TextModePicture.h"
#include "presenters/terminal/FrameSource.h"
#include "presenters/testmachine/TestMachine.h"

namespace {

// The VGA's DAC is linear: level v of 63 is v/63 of full scale, and the 8-bit colour that
// shows it is the one nearest that fraction of 255.
std::uint8_t LevelOnTheScreen(int six) { return static_cast<std::uint8_t>(std::lround(six * 255.0 / 63.0)); }

void SetDacEntry(pc::Machine& m, int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    m.Out(0x3C8, static_cast<std::uint8_t>(index));
    for (std::uint8_t v : {r, g, b}) m.Out(0x3C9, v);
}

pc::Rgb PictureDot(pc::Machine& m, int column, int row, int x, int line, pc::BlinkPhase phase = {}) {
    std::vector<std::uint8_t> pixels(presenters::picture::kPictureBytes);
    presenters::picture::DrawTextMode(m.text, m.dac, m.video, phase, pixels.data());
    const std::uint8_t* p = &pixels[(std::size_t(row * 16 + line) * presenters::picture::kWidth + std::size_t(column * 9 + x)) * 4];
    return pc::Rgb{p[0], p[1], p[2]};
}

}  // namespace

TEST(DisplayRules, DacLevelsAreShownInProportionToTheirSixBits) {
    // Black, the EGA set's thirds, the levels where a 2-bit repeat of the top bits is a step
    // off (11-15, 48-52), and full scale.
    struct Case {
        std::uint8_t six, eight;
    } cases[] = {{0, 0},    {1, 4},    {11, 45},  {15, 61},  {21, 85},  {32, 130}, {42, 170},
                 {48, 194}, {52, 210}, {62, 251}, {63, 255}, {0x7F, 255}};
    for (const Case& c : cases) EXPECT_EQ(pc::WidenDacLevel(c.six), c.eight) << int(c.six);
    for (int v = 0; v < 64; ++v) EXPECT_EQ(pc::kDacLevelTo8Bits[std::size_t(v)], LevelOnTheScreen(v)) << v;
}

TEST(DisplayRules, EveryPresenterShowsEveryDacLevelAlike) {
    presenters::testmachine::TestMachine t;
    pc::Machine& m = t.machine();
    m.text.Put(0, 0, 0xDB, 0x06);  // a full block in colour 6, shown through DAC entry 20
    presenters::terminal::FrameSource source(m);
    presenters::terminal::Frame frame;
    for (int v = 0; v < 64; ++v) {
        SCOPED_TRACE(v);
        const auto six = static_cast<std::uint8_t>(v);
        SetDacEntry(m, 20, six, static_cast<std::uint8_t>(63 - v), six);
        const pc::Rgb expected{LevelOnTheScreen(v), LevelOnTheScreen(63 - v), LevelOnTheScreen(v)};
        source.Take(frame);
        EXPECT_EQ(frame.cells[0].fg, expected);
        EXPECT_EQ(frame.palette[6], expected);
        EXPECT_EQ(PictureDot(m, 0, 0, 0, 0), expected);
    }
}

TEST(DisplayRules, TheCursorsScanLinesFollowTheVgaBios) {
    struct Case {
        std::uint8_t start, end;
        std::optional<pc::CursorLines> lines;
    } cases[] = {
        {6, 7, pc::CursorLines{13, 14}},    // the PC's underline, moved to the 16-line cell
        {0, 7, pc::CursorLines{0, 15}},     // a full block
        {3, 7, pc::CursorLines{8, 15}},     // a tall one from below the top: the lower half
        {5, 7, pc::CursorLines{12, 14}},    // three lines stay three lines
        {0, 3, pc::CursorLines{0, 3}},      // the top of the cell stays
        {12, 13, pc::CursorLines{12, 13}},  // 16-line values as given
        {14, 31, pc::CursorLines{14, 15}},  // clipped to the cell
        {0x14, 0, std::nullopt},            // a start below the cell: the program's way to hide it
        {0x26, 7, std::nullopt},            // the cursor-off bit
        // A start past the end shows nothing on a VGA, in 8-line terms and in 16-line ones.
        {7, 6, std::nullopt},
        {5, 2, std::nullopt},
        {15, 3, std::nullopt},
        {12, 10, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.start) << "," << int(c.end));
        EXPECT_EQ(pc::CursorScanLines(pc::CursorShape{c.start, c.end}), c.lines);
    }
}

TEST(DisplayRules, EveryPresenterShowsEveryCursorShapeAlike) {
    presenters::testmachine::TestMachine t;
    pc::Machine& m = t.machine();
    m.text.Put(2, 1, ' ', 0x1E);
    m.video.SetCursorPosition(2, 1);
    presenters::terminal::FrameSource source(m);
    presenters::terminal::Frame frame;
    for (int start = 0; start < 64; ++start) {
        for (int end = 0; end < 32; ++end) {
            SCOPED_TRACE(testing::Message() << start << "," << end);
            m.video.SetCursorShape(static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(end));
            const std::optional<pc::CursorLines> lines = pc::CursorScanLines(m.video.Shape());
            source.Take(frame);
            EXPECT_EQ(frame.cursorVisible, lines.has_value());
            EXPECT_EQ(m.video.CursorVisible(), lines.has_value());
            std::vector<std::uint8_t> pixels(presenters::picture::kPictureBytes);
            presenters::picture::DrawTextMode(m.text, m.dac, m.video, {true, true}, pixels.data());
            for (int line = 0; line < 16; ++line) {
                const std::uint8_t* p = &pixels[(std::size_t(16 + line) * presenters::picture::kWidth + 18) * 4];
                const bool lit = p[0] == 255;  // yellow's red; the blue background has none
                EXPECT_EQ(lit, lines && line >= lines->first && line <= lines->last) << "line " << line;
            }
        }
    }
}

TEST(DisplayRules, AttributesReadAsForegroundBackgroundAndBlink) {
    struct Case {
        std::uint8_t attribute;
        pc::TextAttribute read;
    } cases[] = {
        {0x07, {7, 0, false}},
        {0x1E, {14, 1, false}},
        {0x9E, {14, 1, true}},   // bit 7 blinks: it is no background bit
        {0xF0, {0, 7, true}},
        {0x7F, {15, 7, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::ReadAttribute(c.attribute), c.read) << int(c.attribute);
}
