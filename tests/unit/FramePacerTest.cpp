// The frame pacer: when each frame may go, from the frames sent and the answers that came,
// with time handed in. Each case is a script of frames, answers and time passing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/Blink.h"
#include "presenters/terminal/FramePacer.h"

namespace {

using presenters::terminal::FramePacer;

struct Step {
    enum Kind { Frame, Answer, Wait, Progress } kind;
    int ms;
    std::size_t bytes = 0;
};
Step Frame(int ms, std::size_t bytes = 100) { return {Step::Frame, ms, bytes}; }
Step Answer(int ms) { return {Step::Answer, ms}; }
Step Wait(int ms) { return {Step::Wait, ms}; }
// The terminal took bytes of the frame.
Step Took(int ms) { return {Step::Progress, ms}; }

struct Case {
    const char* what;
    bool acknowledges;
    std::uint64_t roundTripUs;
    std::size_t probeBytes;  // 0: no rate from the probe
    std::vector<Step> steps;
    bool awaiting;           // after the script
    bool fellBack;
    std::uint64_t deadlineMs;  // 0: none
};

TEST(FramePacer, FramesWaitForAnswersAndAStoppedTerminalCostsOneShortWait) {
    const Case cases[] = {
        {"a terminal that does not answer is never waited for", false, 0, 0,
         {Frame(0), Frame(15), Frame(30), Wait(5000)}, false, false, 0},
        {"two small frames may be on their way", true, 2000, 0, {Frame(0), Frame(15)}, true, false, 250},
        {"one answered: the next may go", true, 2000, 0, {Frame(0), Frame(15), Answer(17)}, false, false, 0},
        {"a big frame to a caller not yet measured waits alone", true, 2000, 0, {Frame(0, 4000)}, true, false, 250},
        // 4000 bytes answered in 40 ms: 100,000 bytes a second, so 4000 bytes are quick.
        {"a caller measured quick takes two big frames", true, 2000, 0,
         {Frame(0, 4000), Answer(40), Frame(50, 4000)}, false, false, 0},
        {"the wait runs from the last answer", true, 2000, 0,
         {Frame(0), Frame(15), Answer(100), Frame(110), Wait(349)}, true, false, 350},
        {"an answer within the wait keeps the pacing", true, 2000, 0,
         {Frame(0), Frame(15), Wait(249), Answer(249)}, false, false, 0},
        // Answers the probe, then nothing: the first key's echo waits at most the short wait.
        {"no answer within the wait: falls back for the rest of the run", true, 2000, 0,
         {Frame(0), Frame(15), Wait(250), Frame(260), Frame(261), Frame(262)}, false, true, 0},
        {"a far terminal is waited for longer, never past a second", true, 400'000, 0,
         {Frame(0), Frame(15), Wait(1000)}, false, true, 0},
        {"a far terminal's wait", true, 200'000, 0, {Frame(0), Frame(15), Wait(799)}, true, false, 800},
        // A slow line: 2048 bytes answered after 1024 ms is 2000 bytes a second; a frame of that
        // size waits its 1 s for the bytes and the round trips, capped.
        {"a slow caller's big frame gets the time its bytes take", true, 2000, 0,
         {Frame(0, 2048), Took(200), Took(400), Took(600), Took(800), Answer(1024), Frame(1030, 1000), Wait(1779)}, true, false,
         1030 + 750},
        // 56 kbit/s: the probe's 300 bytes answered in 60 ms; 3000 bytes take 0.6 s more.
        {"before a big frame measured it, the caller's rate is the probe's", true, 60'000, 300,
         {Frame(0, 3000), Wait(849)}, true, false, 850},
        {"the wait runs from the last byte the terminal took", true, 2000, 0,
         {Frame(0, 4000), Took(200), Took(400), Took(600), Wait(849)}, true, false, 850},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer;
        pacer.Acknowledged(c.acknowledges, c.roundTripUs, c.probeBytes);
        for (const Step& s : c.steps) {
            const std::uint64_t now = static_cast<std::uint64_t>(s.ms) * 1000;
            pacer.Tick(now);
            if (s.kind == Step::Frame) pacer.Sent(now, s.bytes, pacer.acknowledges());
            if (s.kind == Step::Answer) pacer.Answered(now);
            if (s.kind == Step::Progress) pacer.Progress(now);
        }
        EXPECT_EQ(pacer.Awaiting(), c.awaiting);
        EXPECT_EQ(pacer.fellBack(), c.fellBack);
        EXPECT_EQ(pacer.Deadline(), c.deadlineMs * 1000);
    }
}

TEST(FramePacer, AFallBackLastsTheRunAndAStopForgetsTheAnswersOwed) {
    FramePacer pacer;
    pacer.Acknowledged(true, 1000);
    pacer.Sent(0, 100, true);
    pacer.Sent(1, 100, true);
    pacer.Tick(FramePacer::kAnswerWaitMinUs + 1);
    ASSERT_TRUE(pacer.fellBack());
    // The traits taken again (after a stop, say) do not bring the pacing back.
    pacer.Acknowledged(true, 1000);
    EXPECT_FALSE(pacer.acknowledges());

    FramePacer stopped;
    stopped.Acknowledged(true, 1000);
    stopped.Sent(0, 100, true);
    stopped.Sent(1, 100, true);
    stopped.Forget();
    EXPECT_FALSE(stopped.Awaiting());
    EXPECT_EQ(stopped.unanswered(), 0);
}

TEST(FramePacer, FramesAreCappedAtTheVgaPace) {
    FramePacer pacer;
    EXPECT_TRUE(pacer.IntervalPassed(0));
    pacer.Sent(1'000'000, 0, false);
    EXPECT_FALSE(pacer.IntervalPassed(1'000'000 + pc::kFrameIntervalUs - 1));
    EXPECT_TRUE(pacer.IntervalPassed(1'000'000 + pc::kFrameIntervalUs));
}

}  // namespace

namespace {

// A caller that answers nothing: each frame offered (`bytes` at `ms`, the display last
// changed at `changedMs`) goes or is held by the byte budget; frames held since the first
// offer held.
struct Offer {
    int ms;
    std::size_t bytes;
    int changedMs;
    bool goes;
};

struct BudgetCase {
    const char* what;
    std::vector<Offer> offers;
};

TEST(FramePacer, ACallerThatAnswersNothingGetsTheFramesBetweenWithinABudget) {
    constexpr int kRestMs = static_cast<int>(FramePacer::kStillUs / 1000) + 1;
    const BudgetCase cases[] = {
        {"small steps go while the budget lasts", {{0, 500, 0, true}, {15, 500, 15, true}, {30, 500, 30, false}}},
        {"a frame bigger than the budget waits for the display to rest", {{0, 3000, 0, false}, {15, 3000, 15, false}}},
        {"the frame the display rests on goes whatever it costs",
         {{0, 3000, 0, false}, {kRestMs, 3000, 0, true}}},
        // A 3000-byte rest frame holds the slowest line 0.43 s, the time of 857 of the budget's
        // bytes: of the burst, 343 are left, and 0.5 s later the burst again.
        {"a rest frame costs the budget its time on the line",
         {{0, 3000, 0, false}, {kRestMs, 3000, 0, true}, {kRestMs + 1, 1000, kRestMs + 1, false},
          {kRestMs + 2, 340, kRestMs + 2, true}, {kRestMs + 3, 400, kRestMs + 3, false},
          {kRestMs + 560, 1100, kRestMs + 560, true}}},
        {"a small frame goes on credit, a burst's worth at most",
         {{0, 1200, 0, true}, {1, 320, 1, true}, {2, 321, 2, false}, {3, 320, 3, true}, {4, 320, 4, true},
          {5, 320, 5, false}, {6, 200, 6, true}}},
        {"the budget refills to its burst and no further, however long the wait",
         {{0, 1200, 0, true}, {10'000, 1200, 10'000, true}, {10'015, 400, 10'015, false}}},
        {"a display that never rests still shows a frame a second",
         {{0, 3000, 0, false}, {500, 3000, 500, false}, {999, 3000, 999, false}, {1000, 3000, 1000, true},
          {1015, 3000, 1015, false}}},
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer;
        pacer.Acknowledged(false, 0, 0);
        ASSERT_TRUE(pacer.budgeted());
        bool held = false;
        std::uint64_t heldSince = 0;
        for (const Offer& o : c.offers) {
            const auto now = static_cast<std::uint64_t>(o.ms) * 1000, changed = static_cast<std::uint64_t>(o.changedMs) * 1000;
            SCOPED_TRACE(o.ms);
            if (!held) heldSince = now;
            const bool goes = pacer.MaySend(now, o.bytes, changed, heldSince);
            EXPECT_EQ(goes, o.goes);
            held = !goes;
            if (goes) pacer.Sent(now, o.bytes, false);
            else EXPECT_GT(pacer.HeldFrameAt(o.bytes, changed, heldSince), now);
        }
    }
}

TEST(FramePacer, OnlyACallerThatDoesNotAnswerIsBudgeted) {
    FramePacer answering;
    answering.Acknowledged(true, 2000);
    EXPECT_FALSE(answering.budgeted());
    EXPECT_TRUE(answering.MaySend(0, 100'000, 0, 0));
    // Stopped answering: from then on it is budgeted as one that never did.
    answering.Sent(0, 100, true);
    answering.Sent(1, 100, true);
    answering.Tick(FramePacer::kAnswerWaitMinUs + 1);
    EXPECT_TRUE(answering.budgeted());
    const std::uint64_t later = FramePacer::kAnswerWaitMinUs + 2;
    EXPECT_FALSE(answering.MaySend(later, 100'000, later, later));
    // A held frame is due when the budget covers it, or when the display rests.
    FramePacer silent;
    silent.Acknowledged(false, 0, 0);
    silent.Sent(0, FramePacer::kSilentBurstBytes, false);
    EXPECT_EQ(silent.HeldFrameAt(200, 1'000'000, 0), 100'000u);  // 200 bytes at 2000 a second
    EXPECT_EQ(silent.HeldFrameAt(200, 0, 0), FramePacer::kStillUs);
    EXPECT_EQ(silent.HeldFrameAt(5000, 1'000'000, 900'000), 1'000'000 + FramePacer::kStillUs);
    EXPECT_EQ(silent.HeldFrameAt(5000, 1'000'000, 0), FramePacer::kLongestHoldUs);
}

}  // namespace
