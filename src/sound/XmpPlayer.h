// The module player over libxmp, mixing with the headroom the driver's output needs.
#pragma once

#include "sound/ModulePlayer.h"

namespace sound {

// libxmp's mixer settings: its amplification (0-3, each step doubling), its master volume
// (percent) and the stereo separation (percent).
struct XmpMix {
    int amplification;
    int volume;
    int separation;
};

// libxmp's own default, amplification 1 at full volume, puts dense modules on the rails
// hundreds of times a minute (bench/clip-bench counts them); this leaves them the room other
// players leave. The separation stays at 100 %: the hard left/right panning of the Amiga's
// four voices, which is how these modules were written to sound.
inline constexpr XmpMix kXmpMix = {1, 85, 100};

class XmpPlayer : public ModulePlayer {
public:
    explicit XmpPlayer(XmpMix mix = kXmpMix);
    ~XmpPlayer() override;
    XmpPlayer(const XmpPlayer&) = delete;
    XmpPlayer& operator=(const XmpPlayer&) = delete;

    bool Load(std::span<const std::uint8_t> module, int rate) override;
    void Unload() override;
    void SetChannelVolume(int channel, std::uint8_t volume) override;
    void Render(std::int16_t* stereo, std::size_t frames) override;

    bool loaded() const { return loaded_; }

private:
    XmpMix mix_;
    void* context_;  // xmp_context
    bool loaded_ = false;
};

}  // namespace sound
