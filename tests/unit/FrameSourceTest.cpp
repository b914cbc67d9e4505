// What the machine shows, as a frame: each cell's colours through the attribute map and the
// DAC, the cursor, and whether anything changed since the last look.
#include <gtest/gtest.h>

#include "presenters/testmachine/TestMachine.h"
#include "presenters/terminal/FrameSource.h"

namespace {

using namespace presenters::terminal;
using pc::Rgb;

const FrameCell& CellAt(const Frame& frame, int column, int row) {
    return frame.cells[static_cast<std::size_t>(row * Frame::kColumns + column)];
}

TEST(FrameSource, CellsTakeTheirColoursThroughTheAttributeMapAndTheDac) {
    presenters::testmachine::TestMachine test;
    pc::Machine& machine = test.machine();
    // Brown (6) is shown through DAC entry 20, light grey (7) through entry 7, white (15)
    // through 63; a blinking cell keeps only three bits of background.
    machine.text.Put(0, 0, 'A', 0x06);
    machine.text.Put(79, 24, 0xDB, 0xF7);
    machine.Out(0x3C8, 20);
    for (std::uint8_t v : {std::uint8_t{63}, std::uint8_t{0}, std::uint8_t{32}}) machine.Out(0x3C9, v);
    FrameSource source(machine);
    Frame frame;
    source.Take(frame);

    const FrameCell& brown = CellAt(frame, 0, 0);
    EXPECT_EQ(brown.ch, 'A');
    EXPECT_EQ(brown.fgColour, 6);
    EXPECT_EQ(brown.fg, (pc::Rgb{255, 0, 130}));  // 63 -> 255, 32 -> 130
    EXPECT_EQ(brown.bg, (pc::Rgb{0, 0, 0}));

    const FrameCell& last = CellAt(frame, 79, 24);
    EXPECT_EQ(last.ch, 0xDB);
    EXPECT_EQ(last.fgColour, 7);
    EXPECT_EQ(last.bgColour, 7);
    EXPECT_TRUE(last.blink);
    EXPECT_EQ(last.fg, (pc::Rgb{170, 170, 170}));
    EXPECT_EQ(frame.palette[15], (pc::Rgb{255, 255, 255}));
    EXPECT_EQ(frame.palette[6], (pc::Rgb{255, 0, 130}));
}

TEST(FrameSource, TheCursorIsWhereAndAsTheVideoBiosHasIt) {
    presenters::testmachine::TestMachine test;
    pc::Machine& machine = test.machine();
    machine.video.SetCursorPosition(45, 4);
    FrameSource source(machine);
    Frame frame;
    source.Take(frame);
    EXPECT_EQ(frame.cursorColumn, 45);
    EXPECT_EQ(frame.cursorRow, 4);
    EXPECT_TRUE(frame.cursorVisible);
    machine.video.SetCursorShape(0x14, 0);  // a start line below the cell: hidden
    source.Take(frame);
    EXPECT_FALSE(frame.cursorVisible);
}

TEST(FrameSource, ChangedSeesTheTextTheDacAndTheCursorAndNothingElse) {
    presenters::testmachine::TestMachine test;
    pc::Machine& machine = test.machine();
    FrameSource source(machine);
    Frame frame;
    EXPECT_TRUE(source.Changed());  // nothing taken yet
    source.Take(frame);
    EXPECT_FALSE(source.Changed());

    struct Change {
        const char* what;
        void (*make)(pc::Machine&);
    };
    const Change changes[] = {
        {"a cell", [](pc::Machine& m) { m.text.Put(3, 3, 'x', 0x07); }},
        {"a DAC entry", [](pc::Machine& m) {
             m.Out(0x3C8, 1);
             for (int i = 0; i < 3; ++i) m.Out(0x3C9, 9);
         }},
        {"the cursor's place", [](pc::Machine& m) { m.video.SetCursorPosition(1, 1); }},
        {"the cursor's shape", [](pc::Machine& m) { m.video.SetCursorShape(6, 7); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make(machine);
        EXPECT_TRUE(source.Changed());
        source.Take(frame);
        EXPECT_FALSE(source.Changed());
    }
    machine.Out(0x61, 0);  // the speaker's port is no part of the picture
    EXPECT_FALSE(source.Changed());
}

}  // namespace
