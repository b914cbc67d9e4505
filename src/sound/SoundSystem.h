// The sound of the PC on this host: the module player driver, and the speaker's square wave
// mixed into its output. The audio stack lives in the sound backend module, loaded the first
// time the program asks for music; a run without music never maps it. When the module is
// missing or will not load, music falls back to the silent device, as on a PC with no card.
//
// Wiring: `Attach(machine)`: the driver reads modules through the machine's DOS, and becomes
// the machine's module driver and the sound its speaker is heard through, whichever
// presenter shows the machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pc/Machine.h"
#include "pc/ModuleKit.h"
#include "pc/SpeakerSound.h"
#include "sound/ModuleDriver.h"

namespace sound {

class SoundSystem : public pc::ModuleKit, public pc::SpeakerSound {
public:
    // The module is looked for in `backendFolder`; empty: beside the executable, then where
    // `cmake --install` puts it relative to the executable.
    explicit SoundSystem(std::string backendFolder = {});
    ~SoundSystem() override;
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    void Attach(pc::Machine& machine);

    // ModuleKit
    void DetectOutputDevices() override;
    void SetChannelVolumes(std::uint8_t v1, std::uint8_t v2, std::uint8_t v3, std::uint8_t v4) override;
    std::uint16_t StartPlayer(std::uint16_t device, std::uint16_t rate, std::uint16_t effectOption,
                              std::uint16_t endOfSongMode, std::string_view fileName) override;
    void StopPlayer() override;

    // SpeakerSound
    bool PlayTone(unsigned hz) override;

    // Whether the backend module was loaded; false before music was first asked for.
    bool backendLoaded() const { return backendLoaded_; }

private:
    // The driver, made on first use; null while no machine is attached.
    ModuleDriver* Driver();

    std::string backendFolder_;
    pc::DosFiles* dos_ = nullptr;
    bool backendLoaded_ = false;
    std::unique_ptr<ModuleDriver> driver_;
};

}  // namespace sound
