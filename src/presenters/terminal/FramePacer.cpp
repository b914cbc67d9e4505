/*
 * Decides when the next frame may go to a terminal, so that output does not pile up on a slow
 * line. Where the terminal answers requests sent with frames, the number of unanswered ones is
 * limited and the answers' timing yields a measured speed. Where it does not, a byte budget that
 * refills with time governs instead. Sent and Answered keep the books for both, and Tick moves
 * from the first way to the second for good when an answer is overdue.
 */
#include "presenters/terminal/FramePacer.h"

#include <algorithm>

#include "pc/Blink.h"

namespace presenters::terminal {

namespace {

constexpr std::uint64_t kQuickCallerUs = 4 * pc::kFrameIntervalUs;

}  // namespace

void FramePacer::Acknowledged(bool acknowledges, std::uint64_t roundTripUs, std::size_t probeBytes) {
    // After a fallback a later probe result is ignored, so the pacer cannot swing back to waiting
    // for answers.
    if (fellBack_) return;
    acknowledges_ = acknowledges;
    roundTripUs_ = roundTripUs;
    probeBytes_ = probeBytes;
    budgeted_ = !acknowledges_;
    if (!acknowledges_) unanswered_ = 0;
}

// Works out the balance without storing it. It may be negative after an overdraft, and saving up
// stops at kSilentBurstBytes. The early return also keeps the unsigned subtraction from wrapping.
std::int64_t FramePacer::Credit(std::uint64_t nowUs) const {
    if (nowUs <= creditAt_) return credit_;
    const auto earned = static_cast<std::int64_t>((nowUs - creditAt_) * kSilentBytesPerSecond / 1'000'000);
    return std::min(kSilentBurstBytes, credit_ + earned);
}

bool FramePacer::MaySend(std::uint64_t nowUs, std::size_t bytes, std::uint64_t changedAtUs,
                         std::uint64_t heldSinceUs) const {
    // A display that has come to rest, or a frame held long enough, goes whatever the budget says.
    if (!budgeted_ || nowUs >= std::min(changedAtUs + kStillUs, heldSinceUs + kLongestHoldUs)) return true;
    const std::int64_t credit = Credit(nowUs);
    const auto wanted = static_cast<std::int64_t>(bytes);
    return wanted <= credit || (bytes <= kSilentSmallBytes && credit - wanted >= -kSilentBurstBytes);
}

std::uint64_t FramePacer::HeldFrameAt(std::size_t bytes, std::uint64_t changedAtUs,
                                      std::uint64_t heldSinceUs) const {
    const std::uint64_t rests = std::min(changedAtUs + kStillUs, heldSinceUs + kLongestHoldUs);
    const auto wanted = static_cast<std::int64_t>(bytes);
    // Credit is capped at the burst size, so a larger frame can never be covered and has to wait
    // for the display to rest.
    if (wanted > kSilentBurstBytes) return rests;
    const auto owed = static_cast<std::uint64_t>(std::max<std::int64_t>(0, wanted - credit_));
    // Rounds up because Credit rounds down: 10 bytes owed at, say, 3 a second take 3,333,334 us,
    // while one microsecond less would earn only 9.
    return std::min(rests, creditAt_ + (owed * 1'000'000 + kSilentBytesPerSecond - 1) / kSilentBytesPerSecond);
}

bool FramePacer::Awaiting() const {
    if (!acknowledges_) return false;
    // Answers come in order, so the frame still unanswered when one is owed is the last sent.
    const bool quick = lastFrameBytes_ <= kSmallFrameBytes ||
                       (callerBytesPerSecond_ > 0 &&
                        lastFrameBytes_ * 1'000'000 / callerBytesPerSecond_ <= kQuickCallerUs);
    return unanswered_ >= (quick ? kMaxUnanswered : 1);
}

bool FramePacer::IntervalPassed(std::uint64_t nowUs) const { return !anyFrame_ || nowUs >= nextFrameAt(); }

std::uint64_t FramePacer::nextFrameAt() const { return lastFrameAt_ + pc::kFrameIntervalUs; }

void FramePacer::Sent(std::uint64_t nowUs, std::size_t bytes, bool withRequest) {
    lastFrameAt_ = nowUs;
    anyFrame_ = true;
    if (budgeted_) {
        // A frame past the budget went because the display rests on it: it takes the line
        // for its bytes' time on the slowest line, and that time is what the budget lacks.
        const std::int64_t credit = Credit(nowUs);
        auto charge = static_cast<std::int64_t>(bytes);
        if (charge > credit && bytes > kSilentSmallBytes)
            charge = static_cast<std::int64_t>(bytes * kSilentBytesPerSecond / kSlowestLineBytesPerSecond);
        credit_ = credit - charge;
        creditAt_ = std::max(creditAt_, nowUs);
    }
    if (!withRequest || !acknowledges_) {
        // These bytes are charged to the next frame with a request, whose answer has to wait for
        // them too.
        unrequestedBytes_ += bytes;
        return;
    }
    lastFrameBytes_ = bytes;
    sent_[static_cast<std::size_t>(std::min(unanswered_, kMaxUnanswered - 1))] = {nowUs, bytes + unrequestedBytes_};
    unrequestedBytes_ = 0;
    // The clock starts only when nothing was owed; a second frame must not extend the wait for the
    // first.
    if (unanswered_++ == 0) answerWaitSince_ = nowUs;
}

void FramePacer::Progress(std::uint64_t nowUs) {
    if (unanswered_ > 0) answerWaitSince_ = std::max(answerWaitSince_, nowUs);
}

void FramePacer::Answered(std::uint64_t nowUs) {
    if (unanswered_ == 0) return;
    --unanswered_;
    const Sent_ answered = sent_[0];
    sent_[0] = sent_[1];
    // The time check prevents a division by zero. 30,000 bytes answered after 150,000 us, if
    // enough to measure by, give 200,000 bytes a second.
    if (answered.bytes >= kMeasuringFrameBytes && nowUs > answered.at)
        callerBytesPerSecond_ = answered.bytes * 1'000'000 / (nowUs - answered.at);
    answerWaitSince_ = nowUs;
}

std::uint64_t FramePacer::AnswerWait() const {
    // The oldest frame owed is the one waited for, with what went before it unasked.
    const std::size_t bytes = sent_[0].bytes;
    const std::uint64_t wait = std::clamp(4 * roundTripUs_, kAnswerWaitMinUs, kAnswerWaitMaxUs);
    if (callerBytesPerSecond_ > 0) return wait + bytes * 1'000'000 / callerBytesPerSecond_;
    // With no measured speed yet, the probe's serves: 100 bytes in 20,000 us is 200 us a byte, so
    // 1,000 bytes add 200,000 us.
    if (probeBytes_ > 0) return wait + bytes * roundTripUs_ / probeBytes_;
    return wait;
}

// Zero means that no answer is being waited for.
std::uint64_t FramePacer::Deadline() const { return Awaiting() ? answerWaitSince_ + AnswerWait() : 0; }

void FramePacer::Tick(std::uint64_t nowUs) {
    if (!Awaiting() || nowUs < answerWaitSince_ + AnswerWait()) return;
    acknowledges_ = false;
    fellBack_ = true;
    budgeted_ = true;
    // Clearing the count makes Answered ignore replies that still arrive late.
    unanswered_ = 0;
}

}  // namespace presenters::terminal
