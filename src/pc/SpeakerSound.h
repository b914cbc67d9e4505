// Where the speaker's square wave can be heard, when the machine has an audio output.
#pragma once

namespace pc {

class SpeakerSound {
public:
    virtual ~SpeakerSound() = default;
    // Sounds `hz` (0: silence). False when no output is open to carry it.
    virtual bool PlayTone(unsigned hz) = 0;
};

}  // namespace pc
