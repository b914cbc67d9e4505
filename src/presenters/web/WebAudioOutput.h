// Web Audio as the Sound Blaster's stand-in: an AudioContext at the driver's mixing rate whose
// script processor pulls the driver's frames between the program's turns on the page's one
// thread. The context is made when the music starts, after the key that asked for it, as
// browsers allow sound only after a user's gesture.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/AudioOutput.h"

namespace presenters::web {

class WebAudioOutput : public sound::AudioOutput {
public:
    bool Open() override;
    void Start(sound::AudioSource& source) override;
    void Close() override;
    bool Audible() const override { return started_; }

    // The page's processor asks for `frames`: rendered, then split into left and right
    // floats at Channels() for the page to copy out.
    void Pull(int frames);
    const float* Channels() const { return channels_.data(); }

private:
    sound::AudioSource* source_ = nullptr;
    bool started_ = false;
    std::vector<std::int16_t> stereo_;
    std::vector<float> channels_;
};

// An output no one hears, for a page without Web Audio: the driver's device 15.
class QuietOutput : public sound::AudioOutput {
public:
    bool Open() override { return true; }
    void Start(sound::AudioSource&) override {}
    void Close() override {}
    bool Audible() const override { return false; }
};

}  // namespace presenters::web
