// The player behind the driver: it owns no device and renders on request. The one the
// program uses is libxmp's, which lives in the sound backend and is loaded with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sound {

class ModulePlayer {
public:
    virtual ~ModulePlayer() = default;

    // Takes the module from its bytes and gets it ready to play from the first position at
    // `rate` frames a second. False when the player cannot make sense of them.
    virtual bool Load(std::span<const std::uint8_t> module, int rate) = 0;
    virtual void Unload() = 0;

    // `volume` of a module channel (0-3), 255 full.
    virtual void SetChannelVolume(int channel, std::uint8_t volume) = 0;
    // Renders the next `frames` stereo frames of the song, endlessly repeating.
    virtual void Render(std::int16_t* stereo, std::size_t frames) = 0;
};

}  // namespace sound
