#include "sound/SilentOutput.h"

#include <chrono>

#include "os/SignalsBlocked.h"

namespace sound {

void SilentOutput::Start(AudioSource& source) {
    Close();
    if (abandoned_) return;
    stopping_ = false;
    running_ = true;
    os::SignalsBlocked blocked;
    thread_ = std::thread(&SilentOutput::Run, this, &source);
}

void SilentOutput::Close() {
    if (!thread_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
        // A Fill that does not come back is left to itself: joining it would hold the way
        // out for good.
        if (!wake_.wait_for(lock, std::chrono::milliseconds(kStuckWaitMs), [this] { return !running_; })) {
            abandoned_ = true;
            thread_.detach();
            return;
        }
    }
    thread_.join();
}

void SilentOutput::Run(AudioSource* source) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long long blocks = 0;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        source->Fill(block_.data(), kBlockFrames);
        lock.lock();
        // Deadlines, not sleeps: the pace stays the output rate however long a block took.
        ++blocks;
        const auto next = start + std::chrono::nanoseconds(blocks * static_cast<long long>(kBlockFrames) *
                                                           1'000'000'000 / kOutputRate);
        wake_.wait_until(lock, next, [this] { return stopping_; });
    }
    running_ = false;
    wake_.notify_all();
}

}  // namespace sound
