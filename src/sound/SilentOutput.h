// Device 15, "No sound": nothing to hear, but the player runs at its real pace all the same,
// rendering at the output rate and throwing the frames away.
#pragma once

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sound/AudioOutput.h"

namespace sound {

class SilentOutput : public AudioOutput {
public:
    ~SilentOutput() override { Close(); }

    bool Open() override { return true; }
    void Start(AudioSource& source) override;
    void Close() override;
    bool Audible() const override { return false; }
    bool Abandoned() const override { return abandoned_; }

private:
    void Run(AudioSource* source);

    // About 21 ms a block, the size a sound card's buffer would have.
    static constexpr std::size_t kBlockFrames = 1024;
    std::array<std::int16_t, kBlockFrames * 2> block_{};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool running_ = false;  // the thread is in Run, under `mutex_`
    bool abandoned_ = false;
};

}  // namespace sound
