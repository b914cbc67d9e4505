// Palette fades on the test machine: the DAC through its ports, the timed waits on the
// virtual clock, and the order of the shell's fades.
#include <gtest/gtest.h>

#include "program/console/Console.h"
#include "program/console/Dac.h"
#include "program/console/Runtime.h"
#include "program/console/Waits.h"
#include "presenters/testmachine/TestMachine.h"
#include "program/screens/Fades.h"
#include "program/shell/Shell.h"

using presenters::testmachine::TestMachine;

namespace {

// A palette unlike the power-on one, so scaling is seen on every component.
void LoadOddPalette(TestMachine& tm) {
    for (int i = 0; i < 256; ++i)
        SetDacEntry(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i % 64),
                    static_cast<std::uint8_t>((i * 7) % 64), static_cast<std::uint8_t>(63 - i % 64));
    (void)tm;
}

}  // namespace

TEST(Fades, ScalingIsFloorOfLevelTimesComponentOver63) {
    struct Case {
        int level, component, expected;
    } cases[] = {{32, 63, 32}, {1, 62, 0},  {1, 63, 1},  {62, 63, 62}, {31, 42, 20},
                 {21, 42, 14}, {42, 21, 14}, {63, 37, 37}, {0, 63, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " on " << c.component);
        TestMachine tm;
        StartRuntime();
        SetDacEntry(5, static_cast<std::uint8_t>(c.component), 0, static_cast<std::uint8_t>(c.component));
        SavePalette();
        SetPaletteLevel(static_cast<std::uint8_t>(c.level));
        EXPECT_EQ(tm.machine().dac.Entry(5), (pc::DacColour{static_cast<std::uint8_t>(c.expected), 0,
                                                            static_cast<std::uint8_t>(c.expected)}));
    }
}

TEST(Fades, FadeOutEndsBlackAndFadeInEndsAtTheSavedPaletteLeavingEntries64UpAlone) {
    TestMachine tm;
    StartRuntime();
    LoadOddPalette(tm);
    SavePalette();
    std::vector<pc::DacColour> upper;
    for (int i = 64; i < 256; ++i) upper.push_back(tm.machine().dac.Entry(i));

    tm.ClearRecords();
    FadeOut(3);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(tm.machine().dac.Entry(i), (pc::DacColour{0, 0, 0})) << i;
    EXPECT_EQ(tm.portWrites().size(), 64u * 256u);
    for (const auto& w : tm.portWrites()) {
        ASSERT_TRUE(w.port == 0x3C8 || w.port == 0x3C9);
        if (w.port == 0x3C8) {
            ASSERT_LT(w.value, 64);
        }
    }
    FadeIn(3);
    for (int i = 0; i < 64; ++i) {
        const SavedColour& s = SavedPalette[i];
        EXPECT_EQ(tm.machine().dac.Entry(i), (pc::DacColour{s.red, s.green, s.blue})) << i;
    }
    for (int i = 64; i < 256; ++i) EXPECT_EQ(tm.machine().dac.Entry(i), upper[i - 64]) << i;
}

TEST(Fades, FadeInOnALitScreenShowsBlackFirst) {
    TestMachine tm;
    StartRuntime();
    SavePalette();
    std::vector<pc::DacColour> white;  // colour 15 (entry 63) at each wait
    tm.LookAtEveryWait([&](std::uint64_t) { white.push_back(tm.machine().dac.Entry(63)); });
    FadeIn(3);
    ASSERT_EQ(white.size(), 64u);
    EXPECT_EQ(white.front(), (pc::DacColour{0, 0, 0}));
    EXPECT_EQ(white[32], (pc::DacColour{32, 32, 32}));
    EXPECT_EQ(white.back(), (pc::DacColour{63, 63, 63}));
}

TEST(Fades, WaitsLastTheirStepTimesSixtyFour) {
    struct Case {
        bool in;
        std::uint8_t wait;
        std::uint64_t totalUs;
    } cases[] = {{true, 3, 192'000}, {true, 12, 768'000}, {false, 5, 320'000}, {false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.wait});
        TestMachine tm;
        StartRuntime();
        const std::uint64_t start = tm.now();
        if (c.in) FadeIn(c.wait);
        else FadeOut(c.wait);
        EXPECT_EQ(tm.now() - start, c.totalUs);
        EXPECT_EQ(tm.sleeps().size(), c.wait == 0 ? 0u : 64u);  // a wait of 0 sleeps not at all
    }
}

TEST(Fades, WaitMillisecondsSplitsTheMicrosecondsIntoCxAndDx) {
    struct Case {
        std::uint16_t ms, cx, dx;
    } cases[] = {{66, 1, 464}, {65535, 999, 64536}, {3, 0, 3000}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        TestMachine tm;
        const std::uint64_t start = tm.now();
        WaitMilliseconds(c.ms);
        EXPECT_EQ(tm.machine().timer.LastWaitCx(), c.cx);
        EXPECT_EQ(tm.machine().timer.LastWaitDx(), c.dx);
        EXPECT_EQ(tm.now() - start, std::uint64_t{c.ms} * 1000);
    }
}

TEST(Fades, TheShellFadesInTheOrderOfItsTables) {
    // n at the prompt, a key for the intro, 4 for the information page, a key to leave it,
    // 5 (nothing), x.
    TestMachine tm;
    tm.Type("n 4 5x");
    struct Fade {
        bool in;
        std::uint64_t stepUs;
        int steps;
    };
    std::vector<Fade> fades;
    tm.LookAtEveryWait([&](std::uint64_t us) {
        // Colour 15 says where the level stands: after the first step of a fade-in it is
        // black, of a fade-out full.
        const bool black = tm.machine().dac.Entry(63).red == 0;
        if (fades.empty() || fades.back().steps == 64) fades.push_back({black, us, 0});
        ++fades.back().steps;
        EXPECT_EQ(fades.back().stepUs, us);
    });
    EXPECT_EQ(tm.Run(RunShell), 0);
    const std::vector<std::pair<bool, std::uint64_t>> expected = {
        {false, 3000},  // the intro fades out
        {true, 3000},   // the menu fades in
        {false, 5000},  // the information page: the menu fades out
        {true, 3000},   // the page fades in
        {false, 3000},  // and out after its key
        {true, 3000},   // the menu again
        {true, 3000},   // 5 does nothing but show the menu anew
        {true, 12000},  // the closing screen
    };
    ASSERT_EQ(fades.size(), expected.size());
    for (std::size_t i = 0; i < fades.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fades[i].in, expected[i].first);
        EXPECT_EQ(fades[i].stepUs, expected[i].second);
        EXPECT_EQ(fades[i].steps, 64);
    }
    // The run ends with the palette found at start.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(tm.machine().dac.Entry(i), pc::VgaDac::PowerOnEntry(i)) << i;
}
