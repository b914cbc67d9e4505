// The sound backend module's one exported function.
#include "sound/SoundBackend.h"

#include "sound/SdlOutput.h"
#include "sound/XmpPlayer.h"

namespace sound {
namespace {

// Gives the program a libxmp player and an SDL output, each made anew per call and owned by the
// caller.
class HostBackend : public SoundBackend {
public:
    std::unique_ptr<ModulePlayer> MakePlayer() override { return std::make_unique<XmpPlayer>(); }
    std::unique_ptr<AudioOutput> MakeOutput() override { return std::make_unique<SdlOutput>(); }
};

}  // namespace
}  // namespace sound

extern "C" __attribute__((visibility("default"))) sound::SoundBackend* ZyphSoundBackend(int version) {
    // One static object serves every call, so callers only borrow the pointer and must never
    // delete it.
    static sound::HostBackend backend;
    return version == sound::kSoundBackendVersion ? &backend : nullptr;
}
