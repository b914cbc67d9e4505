// The host's audio output through SDL2's audio subsystem alone. SDL is kept from the
// program's signals and from the screen: no signal handlers, no log output, and whatever its
// sound-server libraries print while the device opens goes nowhere.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "sound/AudioOutput.h"

namespace sound {

class SdlOutput : public AudioOutput {
public:
    ~SdlOutput() override { Close(); }

    bool Open() override;
    void Start(AudioSource& source) override;
    void Close() override;
    bool Audible() const override { return true; }
    bool Abandoned() const override { return abandoned_; }

private:
    static void Callback(void* user, std::uint8_t* stream, int bytes);
    void HearTheTail();
    // Stops the pulls; false when one under way does not end within kStuckWaitMs.
    bool StopPulling();

    std::uint32_t device_ = 0;  // SDL_AudioDeviceID
    AudioSource* source_ = nullptr;
    std::atomic<std::size_t> pulled_{0};  // frames the device has taken from the source
    // A pull says it is under way before it looks at `stopped_`, and Close sets `stopped_`
    // before it looks at `inFill_`: one of the two always sees the other.
    std::atomic<bool> inFill_{false};
    std::atomic<bool> stopped_{false};
    bool abandoned_ = false;
};

}  // namespace sound
