#include "pc/sound/SoundSystem.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

#include "pc/sound/SignalsBlocked.h"
#include "pc/sound/SoundBackend.h"

namespace pc::sound {

namespace {

std::string ExecutableFolder() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

// Absolute paths only: the module is never looked for along the library search path, so
// what is loaded is what was built or installed with this program.
std::vector<std::string> BackendPaths(const std::string& folder) {
    if (!folder.empty()) return {folder + "/" + kSoundBackendFile};
    const std::string exe = ExecutableFolder();
    if (exe.empty()) return {};
    // The build tree keeps it beside the program; an installed program finds it in its own
    // library folder, whatever the prefix.
    return {exe + "/" + kSoundBackendFile, exe + "/" + ZYPH_SOUND_BACKEND_FROM_BIN + "/" + kSoundBackendFile};
}

SoundBackend* LoadBackend(const std::string& folder) {
    for (const std::string& path : BackendPaths(folder)) {
        if (::access(path.c_str(), F_OK) != 0) continue;
        // Library constructors may start threads; they must not take the program's signals.
        SignalsBlocked blocked;
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) continue;
        auto entry = reinterpret_cast<SoundBackendEntry>(::dlsym(handle, kSoundBackendEntry));
        // Ours is never closed: the audio libraries' threads and handlers stay valid to the
        // end. Anything else goes again.
        if (SoundBackend* backend = entry ? entry(kSoundBackendVersion) : nullptr) return backend;
        ::dlclose(handle);
    }
    return nullptr;
}

}  // namespace

SoundSystem::SoundSystem(std::string backendFolder) : backendFolder_(std::move(backendFolder)) {}

SoundSystem::~SoundSystem() { StopPlayer(); }

void SoundSystem::Attach(Machine& machine) {
    dos_ = &machine.dos;
    machine.moduleKit = this;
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

}  // namespace pc::sound
