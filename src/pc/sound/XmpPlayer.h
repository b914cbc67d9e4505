// The module player over libxmp, mixing with the headroom the driver's output needs.
#pragma once

#include "pc/sound/ModulePlayer.h"

namespace pc::sound {

// libxmp's mixer settings. Its default gain puts dense four-channel modules on the rails
// hundreds of times a minute; half of it (one step of amplification down) leaves them room,
// as other module players do. The separation stays at 100 %: the hard left/right panning of
// the Amiga's four voices, which is how these modules were written to sound.
inline constexpr int kXmpAmplification = 0;     // 0-3; libxmp's default is 1
inline constexpr int kXmpSeparation = 100;      // percent

class XmpPlayer : public ModulePlayer {
public:
    XmpPlayer();
    ~XmpPlayer() override;
    XmpPlayer(const XmpPlayer&) = delete;
    XmpPlayer& operator=(const XmpPlayer&) = delete;

    bool Load(std::span<const std::uint8_t> module, int rate) override;
    void Unload() override;
    void SetChannelVolume(int channel, std::uint8_t volume) override;
    void Render(std::int16_t* stereo, std::size_t frames) override;

    bool loaded() const { return loaded_; }

private:
    void* context_;  // xmp_context
    bool loaded_ = false;
};

}  // namespace pc::sound
