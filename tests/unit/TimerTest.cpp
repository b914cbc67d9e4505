// The timed wait's schedule against a host clock that wakes late by as much as a case says.
#include <gtest/gtest.h>

#include <vector>

#include "pc/Platform.h"
#include "pc/Timer.h"

namespace {

class LateClock : public pc::Platform {
public:
    std::uint64_t now = 1'000'000;
    std::uint64_t lateBy = 0;                // every sleep returns this long after its deadline
    std::vector<std::uint64_t> sleptFor;     // each sleep, from its start to its deadline

    std::uint64_t Now() override { return now; }
    void SleepUntil(std::uint64_t deadline) override {
        sleptFor.push_back(deadline - now);
        now = deadline + lateBy;
    }
    void WaitForKey() override {}
    void Bell() override {}
    [[noreturn]] void Exit(int) override { std::abort(); }
};

// Waits `us` microseconds through interrupt 15h, function 86h.
void Wait(pc::Timer& timer, std::uint32_t us) {
    timer.TimedWait(static_cast<std::uint16_t>(us >> 16), static_cast<std::uint16_t>(us & 0xFFFF));
}

// A wait of `us` the host wakes `lateUs` late from; the host is punctual again after it.
void WaitWokenLate(LateClock& clock, pc::Timer& timer, std::uint32_t us, std::uint64_t lateUs) {
    clock.lateBy = lateUs;
    Wait(timer, us);
    clock.lateBy = 0;
}

}  // namespace

TEST(Timer, AnOversleepIsTakenFromAWaitThatFollowsWithinFiftyMilliseconds) {
    struct Case {
        const char* what;
        std::uint64_t gapUs;        // the program's own time between the two waits
        std::uint64_t secondSleep;  // what the second 10 ms wait sleeps
    } cases[] = {
        {"straight after", 0, 5'000},
        {"after 50 ms", 50'000, 5'000},
        {"after more than 50 ms: a run of its own", 50'001, 10'000},
        {"after a second", 1'000'000, 10'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LateClock clock;
        pc::Timer timer(clock);
        WaitWokenLate(clock, timer, 10'000, 5'000);
        clock.now += c.gapUs;
        Wait(timer, 10'000);
        ASSERT_EQ(clock.sleptFor.size(), 2u);
        EXPECT_EQ(clock.sleptFor[1], c.secondSleep);
    }
}

TEST(Timer, ACarriedOversleepIsCappedAndTakenFromTheWaitsThatFollow) {
    struct Case {
        const char* what;
        std::uint32_t firstUs;
        std::uint64_t lateUs;
        std::vector<std::uint32_t> nextUs;
        std::vector<std::uint64_t> slept;
    } cases[] = {
        // A host that held the process for 80 ms: the next wait is cut by 50 ms only, and the
        // one after it not at all.
        {"held for 80 ms", 10'000, 80'000, {100'000, 100'000}, {10'000, 50'000, 100'000}},
        // A 5 ms oversleep eats the next 3 ms wait whole, and the rest of it is taken from
        // the one after.
        {"longer than a wait", 3'000, 5'000, {3'000, 3'000, 3'000}, {3'000, 1'000, 3'000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LateClock clock;
        pc::Timer timer(clock);
        WaitWokenLate(clock, timer, c.firstUs, c.lateUs);
        for (const std::uint32_t us : c.nextUs) Wait(timer, us);
        EXPECT_EQ(clock.sleptFor, c.slept);
    }
}
