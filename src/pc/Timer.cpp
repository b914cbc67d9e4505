#include "pc/Timer.h"

#include "pc/Platform.h"
#include "pc/SpeakerSound.h"

namespace pc {

namespace {
constexpr std::uint16_t kChannel2 = 0x42;
constexpr std::uint16_t kControl = 0x43;
constexpr std::uint16_t kSystemControlB = 0x61;
// A wait that starts later than this after the previous one returned begins a run of its
// own: the program did something else in between, and an old oversleep is forgotten.
constexpr std::uint64_t kScheduleGapUs = 50'000;
// More than this late is no timer slack but a host that held the process (stopped, or
// starved of CPU); that time is not made up by cutting the waits that follow.
constexpr std::uint64_t kMostCarriedUs = 50'000;
}  // namespace

void Timer::WritePort(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case kControl:
        // Only channel 2 reaches the program's speaker; a control word for it restarts the
        // low/high byte sequence.
        if ((value >> 6) == 2) channel2HighNext_ = false;
        break;
    case kChannel2:
        if (!channel2HighNext_) {
            channel2Latch_ = value;
            channel2HighNext_ = true;
        } else {
            channel2Count_ = static_cast<std::uint16_t>(value << 8 | channel2Latch_);
            channel2HighNext_ = false;
            NotifySpeaker();
        }
        break;
    case kSystemControlB:
        port61_ = value;
        NotifySpeaker();
        break;
    default:
        break;
    }
}

std::uint8_t Timer::ReadPort(std::uint16_t port) const {
    if (port == kSystemControlB) return port61_;
    return 0xFF;
}

unsigned Timer::SpeakerHz() const {
    if ((port61_ & 3) != 3) return 0;
    const std::uint32_t count = channel2Count_ == 0 ? 65536u : channel2Count_;
    return static_cast<unsigned>(kInputClockHz / count);
}

void Timer::NotifySpeaker() {
    const unsigned hz = SpeakerHz();
    if (hz == lastSpeakerHz_) return;
    lastSpeakerHz_ = hz;
    if (speakerSound_ && speakerSound_->PlayTone(hz)) return;
    platform_.SpeakerChanged(hz);
}

void Timer::TimedWait(std::uint16_t cx, std::uint16_t dx) {
    lastCx_ = cx;
    lastDx_ = dx;
    const std::uint64_t us = static_cast<std::uint64_t>(cx) << 16 | dx;
    const std::uint64_t now = platform_.Now();
    if (now > lastReturn_ + kScheduleGapUs) overslept_ = 0;
    const std::uint64_t taken = overslept_ < us ? overslept_ : us;
    overslept_ -= taken;
    const std::uint64_t deadline = now + (us - taken);
    lastReturn_ = now;
    if (deadline == now) return;
    platform_.SleepUntil(deadline);
    lastReturn_ = platform_.Now();
    if (lastReturn_ > deadline) overslept_ += lastReturn_ - deadline;
    if (overslept_ > kMostCarriedUs) overslept_ = kMostCarriedUs;
}

}  // namespace pc
