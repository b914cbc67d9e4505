// The sound backend module's one exported function.
#include "sound/SoundBackend.h"

#include "sound/SdlOutput.h"
#include "sound/XmpPlayer.h"

namespace pc::sound {
namespace {

class HostBackend : public SoundBackend {
public:
    std::unique_ptr<ModulePlayer> MakePlayer() override { return std::make_unique<XmpPlayer>(); }
    std::unique_ptr<AudioOutput> MakeOutput() override { return std::make_unique<SdlOutput>(); }
};

}  // namespace
}  // namespace pc::sound

// C linkage keeps the name unmangled, so a lookup by the string in kSoundBackendEntry can match
// it.
extern "C" __attribute__((visibility("default"))) pc::sound::SoundBackend* ZyphSoundBackend(int version) {
    // Built on the first call, even a refused one, and shared afterwards; callers borrow it and
    // must not delete it.
    static pc::sound::HostBackend backend;
    return version == pc::sound::kSoundBackendVersion ? &backend : nullptr;
}
