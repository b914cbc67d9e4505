// The sound of the PC on this host: the module player driver playing through SDL2's audio
// output, and the speaker's square wave mixed into it. Install it as the machine's module
// driver and as the terminal's speaker sound.
#pragma once

#include <memory>

#include "pc/sound/ModuleDriver.h"
#include "pc/sound/SdlOutput.h"

namespace pc::sound {

class SoundSystem : public ModuleDriver {
public:
    SoundSystem() : ModuleDriver(std::make_unique<SdlOutput>()) {}
};

}  // namespace pc::sound
