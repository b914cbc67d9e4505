// An output the driver plays to: it pulls 16-bit stereo frames at kOutputRate from its own
// thread once started.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sound {

// The mixing rate behind every output; the rate the program asks the driver for is kept but
// not used to mix.
inline constexpr int kOutputRate = 48000;

// How long the sound takes to die away when the driver stops: cut off mid-wave, the last
// samples are a click on real speakers. About 5 ms, too short to hear as a fade.
inline constexpr std::size_t kRampDownFrames = kOutputRate / 200;

// How long a Close waits for a Fill under way before it gives up on it. A Fill takes a few
// milliseconds; one that takes this long is a player gone round in circles, and the run's
// way out (the terminal put back, the files written) must not wait behind it.
inline constexpr int kStuckWaitMs = 150;

class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Fills `frames` interleaved left/right frames. Runs on the output's thread: it takes no
    // lock the main thread holds for long and allocates nothing.
    virtual void Fill(std::int16_t* stereo, std::size_t frames) = 0;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Claims the device without pulling yet. False when there is none.
    virtual bool Open() = 0;
    // From here on `source` is pulled until Close.
    virtual void Start(AudioSource& source) = 0;
    // Stops pulling and gives the device back; once it returns no Fill runs, unless the
    // output was abandoned (below). Idle: nothing. An output a person hears goes on pulling
    // first until at least kRampDownFrames more frames have gone out, so the ramp the source
    // makes on its way out is heard to its end. It never waits longer than kStuckWaitMs for a
    // Fill under way.
    virtual void Close() = 0;
    // True once a Close found a Fill that did not return within kStuckWaitMs and left it
    // running: its thread may still be inside the source, so the output and the source must
    // outlive it (in practice: be kept to the end of the process) and are not started again.
    virtual bool Abandoned() const { return false; }
    // Whether a person hears it, so the speaker's tone can go there instead of the bell.
    virtual bool Audible() const = 0;
};

}  // namespace sound
