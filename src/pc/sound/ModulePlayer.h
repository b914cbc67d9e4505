// The player behind the driver: libxmp, which owns no device and renders on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pc::sound {

class ModulePlayer {
public:
    ModulePlayer();
    ~ModulePlayer();
    ModulePlayer(const ModulePlayer&) = delete;
    ModulePlayer& operator=(const ModulePlayer&) = delete;

    // Takes the module from its bytes and gets it ready to play from the first position at
    // `rate` frames a second. False when the player cannot make sense of them.
    bool Load(std::span<const std::uint8_t> module, int rate);
    void Unload();
    bool loaded() const { return loaded_; }

    // `volume` of a module channel (0-3), 255 full.
    void SetChannelVolume(int channel, std::uint8_t volume);
    // Renders the next `frames` stereo frames of the song, endlessly repeating.
    void Render(std::int16_t* stereo, std::size_t frames);

private:
    void* context_;  // xmp_context
    bool loaded_ = false;
};

}  // namespace pc::sound
