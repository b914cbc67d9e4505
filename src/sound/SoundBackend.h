// The face of the sound backend, the shared module that brings the audio stack (SDL2 and
// libxmp, and the dozens of libraries they pull in) into the process only when music is
// asked for. The program finds one C function in it and takes the player and the card's
// output from what it returns.
#pragma once

#include <memory>

#include "sound/AudioOutput.h"
#include "sound/ModulePlayer.h"

namespace sound {

// Raised whenever a class below, or one it hands out, changes shape: a module built from
// other headers than the program's is refused rather than called.
inline constexpr int kSoundBackendVersion = 2;

inline constexpr const char* kSoundBackendFile = "zyphgen-sound.so";
inline constexpr const char* kSoundBackendEntry = "ZyphSoundBackend";

class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    virtual std::unique_ptr<ModulePlayer> MakePlayer() = 0;
    // The Sound Blaster's stand-in: the host's audio output.
    virtual std::unique_ptr<AudioOutput> MakeOutput() = 0;
};

// The entry: the module's backend when it was built for `version`, else null.
using SoundBackendEntry = SoundBackend* (*)(int version);

}  // namespace sound
