// The timed waits keep time on a host that wakes late, and leave the user's own time alone:
// a fade lasts its 64 waits whether the host oversleeps or the user pauses before a key.
#include <gtest/gtest.h>

#include "program/console/Runtime.h"
#include "presenters/testmachine/TestMachine.h"
#include "program/screens/Fades.h"
#include "program/shell/Shell.h"

using presenters::testmachine::TestMachine;

TEST(WaitSchedule, WhatAWaitOversleptIsTakenFromTheNext) {
    struct Case {
        std::uint64_t oversleepUs;
        std::uint64_t fadeUs;  // a fade-in with 3 ms steps, from its call to its return
    } cases[] = {
        {0, 192'000},
        {700, 192'700},    // every wait after the first is 0.7 ms short; the last one's stays
        {3'000, 192'000},  // each wait eats the whole step after it: every other one sleeps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oversleepUs);
        TestMachine tm;
        StartRuntime();
        tm.SetOversleep(c.oversleepUs);
        const std::uint64_t start = tm.now();
        FadeIn(3);
        EXPECT_EQ(tm.now() - start, c.fadeUs);
        EXPECT_EQ(tm.sleeps().size(), c.oversleepUs == 3'000 ? 32u : 64u);
    }
}

TEST(WaitSchedule, APauseBeforeAKeyShortensNoFade) {
    // The information page's entry is a fade-out with 5 ms steps and a fade-in with 3 ms
    // ones: 512 ms from the key 4 to the page's key read, however long the user took to press
    // 4 after the menu's fade-in, and on a host that oversleeps every wait by 1 ms too (the
    // oversleep carried in from the menu's last wait balances the page's last one).
    for (const std::uint64_t oversleepUs : {0u, 1'000u}) {
        for (const std::uint64_t pauseUs : {0u, 10'000u, 30'000u, 49'000u, 200'000u}) {
            if (oversleepUs != 0 && pauseUs > 50'000) continue;  // the oversleep is forgotten then
            SCOPED_TRACE(testing::Message() << "pause " << pauseUs << " oversleep " << oversleepUs);
            TestMachine tm;
            tm.SetOversleep(oversleepUs);
            tm.Type("n ");
            std::uint64_t menuShown = 0, pageShown = 0;
            tm.LookAt([&] { menuShown = tm.now(); });
            tm.Pause(pauseUs);
            tm.Type("4");
            tm.LookAt([&] { pageShown = tm.now(); });
            tm.Type(" x");
            EXPECT_EQ(tm.Run(RunShell), 0);
            EXPECT_EQ(pageShown - menuShown - pauseUs, 512'000u);
        }
    }
}
