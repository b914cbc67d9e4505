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
    // Stops pulling and gives the device back; once it returns no Fill runs. Idle: nothing.
    // An output a person hears goes on pulling first until at least kRampDownFrames more
    // frames have gone out, so the ramp the source makes on its way out is heard to its end.
    virtual void Close() = 0;
    // Whether a person hears it, so the speaker's tone can go there instead of the bell.
    virtual bool Audible() const = 0;
};

}  // namespace sound
