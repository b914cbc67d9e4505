#include "sound/SdlOutput.h"

#include <SDL.h>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "os/SignalsBlocked.h"

namespace sound {

namespace {

void DiscardLog(void*, int, SDL_LogPriority, const char*) {}

// ALSA's and PulseAudio's client libraries write their complaints to fd 2, which is the
// terminal the screen is drawn on.
class StderrSilenced {
public:
    StderrSilenced() {
        saved_ = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~StderrSilenced() {
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    StderrSilenced(const StderrSilenced&) = delete;
    StderrSilenced& operator=(const StderrSilenced&) = delete;

private:
    int saved_;
};

// About 21 ms at the output rate: SDL's audio thread wakes once a buffer, and at 512 frames
// those wake-ups cost more than the mixing. The speaker's tone starts at the next buffer,
// within the time a key's echo takes to show on a terminal.
constexpr Uint16 kBufferFrames = 1024;

// What the device takes after the ramp before it may close: the sound server holds about two
// buffers of ours, and the ramp has reached the speaker once those have gone out behind it.
constexpr std::size_t kTailFrames = kRampDownFrames + 2 * kBufferFrames;
// A device that stops taking frames does not hold the way out for longer than this.
constexpr auto kTailTimeout = std::chrono::milliseconds(200);
constexpr auto kNoPullTimeout = std::chrono::milliseconds(50);

}  // namespace

bool SdlOutput::Open() {
    if (device_ != 0) return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "zyphgen");
    SDL_LogSetOutputFunction(DiscardLog, nullptr);
    StderrSilenced quiet;
    os::SignalsBlocked blocked;  // SDL's and the sound server's threads are made here
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &SdlOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device takes, so the callback always
    // fills 16-bit stereo at the output rate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void SdlOutput::Start(AudioSource& source) {
    if (device_ == 0 || abandoned_) return;
    SDL_LockAudioDevice(device_);
    source_ = &source;
    stopped_ = false;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
}

bool SdlOutput::StopPulling() {
    stopped_ = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStuckWaitMs);
    while (inFill_.load()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void SdlOutput::Close() {
    if (device_ == 0 || abandoned_) return;
    if (source_) HearTheTail();
    // SDL_CloseAudioDevice waits for the callback under way, without a limit: a source stuck
    // inside it would hold the way out for good. Such a device is left open and its thread
    // running, and the source with it.
    if (!StopPulling()) {
        abandoned_ = true;
        return;
    }
    StderrSilenced quiet;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    source_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The rest of SDL only when nothing else holds it: a desktop window shares it.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void SdlOutput::HearTheTail() {
    const std::size_t from = pulled_.load();
    const auto start = std::chrono::steady_clock::now();
    while (pulled_.load() - from < kTailFrames) {
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= kTailTimeout) break;
        // A pull that has not come back in several buffers' time brings no tail.
        if (waited >= kNoPullTimeout && pulled_.load() == from && inFill_.load()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void SdlOutput::Callback(void* user, std::uint8_t* stream, int bytes) {
    auto* self = static_cast<SdlOutput*>(user);
    const auto frames = static_cast<std::size_t>(bytes) / 4;
    self->inFill_ = true;
    if (!self->source_ || self->stopped_) {
        self->inFill_ = false;
        SDL_memset(stream, 0, static_cast<std::size_t>(bytes));
        return;
    }
    self->source_->Fill(reinterpret_cast<std::int16_t*>(stream), frames);
    self->inFill_ = false;
    self->pulled_.fetch_add(frames);
}

}  // namespace sound
