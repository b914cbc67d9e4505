// Redrawing only what changed: after any change the picture must be exactly the whole
// picture drawn afresh, every pixel outside the reported areas must be untouched, and the
// areas must be the cells that changed, no more.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "presenters/picture/TextModePicture.h"
#include "presenters/testmachine/TestMachine.h"

namespace {

using presenters::picture::PictureArea;

// Draws a text screen into a pixel buffer, changes the machine or the blink phase, and redraws
// into the same buffer, comparing it with a picture drawn whole into another. DrawnPicture carries
// what was last drawn from one call to the next, so it and its pixel buffer must stay paired.
// Areas are in pixels and cells are 9 x 16, so the cell at column 10, row 5 is {90, 80, 9, 16}.
// One test checks single changes and their areas, the other a run of frames sharing one buffer.
constexpr pc::BlinkPhase kAllOn{true, true};

void SetDacEntry(pc::Machine& m, int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The VGA DAC takes the entry's index at port 0x3C8, then red, green and blue in that order at
    // 0x3C9. Levels are 6 bits wide, so 63 is the brightest.
    m.Out(0x3C8, static_cast<std::uint8_t>(index));
    for (std::uint8_t v : {r, g, b}) m.Out(0x3C9, v);
}

// The areas' pixels that lie outside every area in `changes`.
std::vector<std::size_t> PixelsOutside(const presenters::picture::PictureChanges& changes) {
    // One flag per pixel, row after row. Areas must lie within the picture, as the indexing below
    // is unchecked.
    std::vector<bool> inside(std::size_t{presenters::picture::kWidth} * presenters::picture::kHeight);
    for (int i = 0; i < changes.count; ++i) {
        const PictureArea& a = changes.areas[std::size_t(i)];
        for (int y = a.y; y < a.y + a.height; ++y)
            for (int x = a.x; x < a.x + a.width; ++x) inside[std::size_t(y) * presenters::picture::kWidth + std::size_t(x)] = true;
    }
    std::vector<std::size_t> outside;
    for (std::size_t i = 0; i < inside.size(); ++i)
        if (!inside[i]) outside.push_back(i);
    // These are pixel numbers, not byte offsets; the caller multiplies by 4 to reach a pixel's
    // bytes.
    return outside;
}

}  // namespace

TEST(PictureChanges, RedrawOnlyTheCellsThatLookDifferent) {
    struct Case {
        const char* what;
        std::function<void(pc::Machine&)> change;
        pc::BlinkPhase phase;
        std::vector<PictureArea> areas;
    } cases[] = {
        {"nothing", [](pc::Machine&) {}, kAllOn, {}},
        {"the cursor's blink turns off", [](pc::Machine&) {}, {false, true}, {{90, 80, 9, 16}}},
        {"the cursor is hidden", [](pc::Machine& m) { m.video.SetCursorShape(0x20, 0); }, kAllOn, {{90, 80, 9, 16}}},
        {"the cursor moves along its row", [](pc::Machine& m) { m.video.SetCursorPosition(12, 5); }, kAllOn,
         {{90, 80, 27, 16}}},
        {"the cursor moves down a row", [](pc::Machine& m) { m.video.SetCursorPosition(10, 6); }, kAllOn,
         {{90, 80, 9, 32}}},
        {"a cell is written as it was", [](pc::Machine& m) { m.text.Put(3, 3, 'Q', 0x1E); }, kAllOn, {}},
        {"a word in one row", [](pc::Machine& m) {
             // Columns 31 and 32 do not change but lie between two that do, so one area covers all
             // four cells: x is 30 * 9 = 270 and the width 4 * 9 = 36.
             m.text.Put(30, 12, 'O', 0x1E);
             m.text.Put(33, 12, 'K', 0x1E);
         }, kAllOn, {{270, 192, 36, 16}}},
        {"the same column in two rows", [](pc::Machine& m) {
             // Changes in neighbouring rows with the same columns join into one area, two rows or
             // 32 pixels high.
             m.text.Put(0, 3, 'A', 0x07);
             m.text.Put(0, 4, 'B', 0x07);
         }, kAllOn, {{0, 48, 9, 32}}},
        {"opposite corners", [](pc::Machine& m) {
             // A single area around both corners would be the whole picture, so two are expected.
             // The last cell starts at 79 * 9 = 711 and 24 * 16 = 384.
             m.text.Put(0, 0, 'A', 0x07);
             m.text.Put(79, 24, 'B', 0x07);
         }, kAllOn, {{0, 0, 9, 16}, {711, 384, 9, 16}}},
        // The blinking cell alone changes with the characters' phase.
        {"the characters' blink turns off", [](pc::Machine&) {}, {true, false}, {{180, 320, 9, 16}}},
        // Black is the background of all but one cell: one area, the whole picture.
        {"a colour every cell shows", [](pc::Machine& m) { SetDacEntry(m, 0, 10, 10, 10); }, kAllOn,
         {{0, 0, 720, 400}}},
        {"a colour only one cell shows", [](pc::Machine& m) { SetDacEntry(m, 62, 0, 0, 0); }, kAllOn,
         {{27, 48, 9, 16}}},
        {"a colour no cell shows", [](pc::Machine& m) { SetDacEntry(m, 5, 63, 0, 0); }, kAllOn, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        presenters::testmachine::TestMachine t;
        auto& m = t.machine();
        // The cases rely on this screen: Q is the one cell that shows DAC entry 62, B the one that
        // blinks, and the cursor stands on a cell of its own. Moving any of them changes the
        // expected areas.
        m.text.Put(3, 3, 'Q', 0x1E);      // yellow (DAC entry 62) on blue
        m.text.Put(20, 20, 'B', 0x8F);    // blinking white
        m.video.SetCursorPosition(10, 5);
        m.video.SetCursorShape(6, 7);

        std::vector<std::uint8_t> pixels(presenters::picture::kPictureBytes);
        presenters::picture::DrawnPicture drawn;
        // With nothing drawn yet, the first call must report the whole picture. It also fills
        // `drawn` and `pixels`, the state the second call starts from.
        const presenters::picture::PictureChanges first = presenters::picture::DrawTextModeChanges(m.text, m.dac, m.video, kAllOn, drawn,
                                                                            pixels.data());
        ASSERT_EQ(first.count, 1);
        EXPECT_EQ(first.areas[0], (PictureArea{0, 0, 720, 400}));
        const std::vector<std::uint8_t> before = pixels;

        c.change(m);
        const presenters::picture::PictureChanges changes =
            presenters::picture::DrawTextModeChanges(m.text, m.dac, m.video, c.phase, drawn, pixels.data());
        // Only the first `count` entries are compared, and their order matters: the top left
        // corner comes before the bottom right one.
        EXPECT_EQ(std::vector<PictureArea>(changes.areas.begin(), changes.areas.begin() + changes.count), c.areas);

        std::vector<std::uint8_t> whole(presenters::picture::kPictureBytes);
        // Drawn with the case's own phase, since some cases change nothing but the phase.
        presenters::picture::DrawTextMode(m.text, m.dac, m.video, c.phase, whole.data());
        EXPECT_TRUE(pixels == whole) << "the picture differs from one drawn whole";
        std::size_t touched = 0;
        for (std::size_t i : PixelsOutside(changes))
            touched += std::memcmp(&pixels[i * 4], &before[i * 4], 4) != 0;
        EXPECT_EQ(touched, 0u) << "pixels changed outside the areas";
    }
}

TEST(PictureChanges, FramesInARowFollowEachOther) {
    // A fade: each step's whole picture, then a cursor blink after it, then the first state
    // again; the redrawn picture keeps matching a fresh one.
    presenters::testmachine::TestMachine t;
    auto& m = t.machine();
    m.text.Put(40, 12, 0xDB, 0x4E);
    m.video.SetCursorPosition(40, 12);
    std::vector<std::uint8_t> pixels(presenters::picture::kPictureBytes), whole(presenters::picture::kPictureBytes);
    presenters::picture::DrawnPicture drawn;
    // The level runs 63, 54, down to 0, eight steps; it must be signed, because -9 ends the loop.
    for (int level = 63; level >= 0; level -= 9) {
        SetDacEntry(m, 62, static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level), 0);
        for (const pc::BlinkPhase phase : {kAllOn, pc::BlinkPhase{false, true}}) {
            // `drawn` and `pixels` are kept across all the frames, so a cell wrongly skipped in
            // one frame would still be stale in a later comparison.
            presenters::picture::DrawTextModeChanges(m.text, m.dac, m.video, phase, drawn, pixels.data());
            presenters::picture::DrawTextMode(m.text, m.dac, m.video, phase, whole.data());
            ASSERT_TRUE(pixels == whole) << "level " << level << " cursor " << phase.cursorOn;
        }
    }
    // Forgetting what was drawn (the pixels lost) draws the whole picture again.
    drawn = {};
    const presenters::picture::PictureChanges again = presenters::picture::DrawTextModeChanges(m.text, m.dac, m.video, kAllOn, drawn, pixels.data());
    // Stops here if no area was reported, before areas[0] is read.
    ASSERT_EQ(again.count, 1);
    EXPECT_EQ(again.areas[0], (PictureArea{0, 0, 720, 400}));
}
