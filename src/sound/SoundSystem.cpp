#include "sound/SoundSystem.h"

#include "loader/BackendModule.h"
#include "sound/SoundBackend.h"

namespace sound {

namespace {

SoundBackend* LoadBackend(const std::string& folder) {
    static constexpr loader::BackendModuleName kName{kSoundBackendFile, ZYPH_BACKEND_FROM_BIN, kSoundBackendEntry};
    std::string unused;  // no music is no message: the run says so only by its silence
    return static_cast<SoundBackend*>(loader::LoadBackendModule(
        kName, folder,
        [](void* entry) -> void* { return reinterpret_cast<SoundBackendEntry>(entry)(kSoundBackendVersion); },
        unused));
}

}  // namespace

SoundSystem::SoundSystem(std::string backendFolder) : backendFolder_(std::move(backendFolder)) {}

SoundSystem::~SoundSystem() {
    StopPlayer();
    if (driver_ && driver_->abandoned()) ModuleDriver::KeepToTheEnd(std::move(driver_));
}

void SoundSystem::Attach(pc::Machine& machine) {
    dos_ = &machine.dos;
    machine.InstallSound(this, this);
}

ModuleDriver* SoundSystem::Driver() {
    if (!driver_ && dos_) {
        SoundBackend* backend = LoadBackend(backendFolder_);
        backendLoaded_ = backend != nullptr;
        driver_ = std::make_unique<ModuleDriver>(*dos_, backend ? backend->MakePlayer() : nullptr,
                                                 backend ? backend->MakeOutput() : nullptr);
    }
    return driver_.get();
}

void SoundSystem::DetectOutputDevices() {
    if (ModuleDriver* driver = Driver()) driver->DetectOutputDevices();
}

void SoundSystem::SetChannelVolumes(std::uint8_t v1, std::uint8_t v2, std::uint8_t v3, std::uint8_t v4) {
    if (ModuleDriver* driver = Driver()) driver->SetChannelVolumes(v1, v2, v3, v4);
}

std::uint16_t SoundSystem::StartPlayer(std::uint16_t device, std::uint16_t rate, std::uint16_t effectOption,
                                       std::uint16_t endOfSongMode, std::string_view fileName) {
    ModuleDriver* driver = Driver();
    // With no DOS to read it through, the file cannot be opened.
    return driver ? driver->StartPlayer(device, rate, effectOption, endOfSongMode, fileName) : kLoadFailed;
}

// Neither loads anything: with no music asked for, there is nothing to stop or to mix into.
void SoundSystem::StopPlayer() {
    if (driver_) driver_->StopPlayer();
}

bool SoundSystem::PlayTone(unsigned hz) { return driver_ && driver_->PlayTone(hz); }

}  // namespace sound
