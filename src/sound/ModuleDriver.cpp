#include "sound/ModuleDriver.h"

#include <algorithm>
#include <cstring>

#include "os/Clock.h"
#include "sound/ModuleFormat.h"

namespace sound {

namespace {

// One DOS read moves at most 64 KB - 1; a module takes several.
bool ReadFully(pc::DosFiles& dos, std::uint16_t handle, std::uint8_t* data, std::size_t count) {
    while (count > 0) {
        const pc::DosResult r = dos.Read(handle, data, std::min<std::size_t>(count, 0xFFFF));
        if (r.code != 0 || r.value == 0) return false;
        data += r.value;
        count -= r.value;
    }
    return true;
}

}  // namespace

ModuleDriver::ModuleDriver(pc::DosFiles& dos, std::unique_ptr<ModulePlayer> player,
                           std::unique_ptr<AudioOutput> soundBlaster, std::size_t dosMemory,
                           std::unique_ptr<AudioOutput> silent)
    : dos_(dos),
      player_(std::move(player)),
      soundBlaster_(std::move(soundBlaster)),
      silent_(silent ? std::move(silent) : std::make_unique<SilentOutput>()),
      memory_(dosMemory),
      clock_([]() -> std::int64_t { return static_cast<std::int64_t>(os::MonotonicMicroseconds()) * 1000; }) {
    for (auto& v : volumes_) v = 255;
}

// The music brought down to kMusicRange, leaving the speaker's tone its room below the rails:
// sample * kMusicRange / 32767, rounded toward zero as that division rounds, but without
// the division, which no vector instruction does. For t = |sample| * kMusicRange, below
// 2^30, (t + t / 2^15 + 1) / 2^15 is t / 32767 exactly: the unit test checks every sample.
inline int ModuleDriver::WithHeadroom(int sample) {
    static_assert(32768L * kMusicRange < (1L << 30));
    const int t = (sample < 0 ? -sample : sample) * kMusicRange;
    const int q = (t + (t >> 15) + 1) >> 15;
    return sample < 0 ? -q : q;
}

ModuleDriver::~ModuleDriver() { StopPlayer(); }

void ModuleDriver::DetectOutputDevices() {
    // The card answers when the host's audio output opens; it is held open from here so the
    // start does not open it a second time.
    if (soundBlaster_ && !soundBlasterOpen_) soundBlasterOpen_ = soundBlaster_->Open();
    soundBlasterPresent_ = soundBlasterOpen_;
}

void ModuleDriver::SetChannelVolumes(std::uint8_t v1, std::uint8_t v2, std::uint8_t v3,
                                     std::uint8_t v4) {
    volumes_[0] = v1;
    volumes_[1] = v2;
    volumes_[2] = v3;
    volumes_[3] = v4;
    volumesChanged_ = true;
}

std::uint16_t ModuleDriver::StartPlayer(std::uint16_t device, std::uint16_t rate,
                                        std::uint16_t effectOption, std::uint16_t endOfSongMode,
                                        std::string_view fileName) {
    if (playing_) return kAlreadyPlaying;
    // The thread left in the last song's player may still be in it: no song plays again.
    if (abandoned_) return kLoadFailed;
    std::uint16_t status = LoadModule(fileName);
    if (status == kPlaying && player_ && !player_->Load(module_, kOutputRate)) status = kLoadFailed;
    if (status != kPlaying) {
        memory_.Free(module_);
        CloseOutput();
        return status;
    }

    // The device asked for if present, else the next present one up; 15 always is.
    if (device <= kSoundBlaster && soundBlasterPresent_ && !soundBlasterOpen_) {
        soundBlasterOpen_ = soundBlaster_->Open();
    }
    const bool toCard = device <= kSoundBlaster && soundBlasterPresent_ && soundBlasterOpen_;
    if (!toCard) CloseOutput();
    device_ = toCard ? kSoundBlaster : kNoSound;
    output_ = toCard ? soundBlaster_.get() : silent_.get();
    outputRate_ = rate;
    effectOption_ = effectOption;
    endOfSongMode_ = endOfSongMode;
    volumesChanged_ = true;
    rampingDown_ = false;
    rampFrame_ = 0;  // no output pulls yet: this thread may set it
    mixedFrames_ = 0;
    anchored_ = false;
    hz_ = toneHz_.load();
    switchesOut_.store(switchesIn_.load());
    switchDropped_ = false;
    playing_ = true;
    audible_ = output_->Audible();
    output_->Start(*this);
    return kPlaying;
}

void ModuleDriver::KeepToTheEnd(std::shared_ptr<void> object) {
    // Made once and never destroyed: no destructor may run at exit under the stuck thread.
    static auto* const kept = new std::vector<std::shared_ptr<void>>;
    kept->push_back(std::move(object));
}

void ModuleDriver::StopPlayer() {
    if (playing_) {
        audible_ = false;
        // The output hears the ramp out and then stops pulling, before the module it pulls
        // from goes.
        rampingDown_ = true;
        output_->Close();
        if (output_->Abandoned()) {
            // Its thread is stuck in the player: the player, the output and this driver stay
            // as they are for as long as the process lives, and the run goes on without.
            abandoned_ = true;
            KeepToTheEnd(std::move(player_));
            if (output_ == silent_.get()) KeepToTheEnd(std::move(silent_));
            else KeepToTheEnd(std::move(soundBlaster_));
            soundBlasterOpen_ = false;
        } else if (player_) {
            player_->Unload();
        }
        output_ = nullptr;
        if (!abandoned_) memory_.Free(module_);
        playing_ = false;
        device_ = 0;
    }
    CloseOutput();
}

bool ModuleDriver::PlayTone(unsigned hz) {
    toneHz_ = hz;
    // A full queue drops the switch; the tone still ends up at `toneHz_`.
    const std::size_t in = switchesIn_.load(std::memory_order_relaxed);
    if (in - switchesOut_.load(std::memory_order_acquire) < kToneSwitches) {
        switches_[in % kToneSwitches] = {hz, clock_()};
        switchesIn_.store(in + 1, std::memory_order_release);
    } else {
        switchDropped_.store(true, std::memory_order_release);
    }
    return audible_;
}

std::uint16_t ModuleDriver::LoadModule(std::string_view fileName) {
    pc::DosFiles& dos = dos_;
    const pc::DosResult opened = dos.Open(fileName);
    if (opened.code != 0) return kLoadFailed;
    const std::uint16_t handle = opened.value;

    // The header first, in a block of its own, to learn how much the rest needs; the block
    // then grows to the whole module.
    std::uint16_t status = kPlaying;
    if (!memory_.Allocate(module_, kModuleHeaderBytes)) {
        status = kOutOfMemory;
    } else if (!ReadFully(dos, handle, module_.data(), kModuleHeaderBytes)) {
        status = kLoadFailed;
    } else if (const auto bytes = ModuleBytes(module_); !bytes) {
        status = kLoadFailed;
    } else if (!memory_.Resize(module_, *bytes)) {
        status = kOutOfMemory;
    } else if (!ReadFully(dos, handle, module_.data() + kModuleHeaderBytes, *bytes - kModuleHeaderBytes)) {
        status = kLoadFailed;
    }
    dos.Close(handle);
    if (status != kPlaying) memory_.Free(module_);
    return status;
}

void ModuleDriver::CloseOutput() {
    if (soundBlasterOpen_ && soundBlaster_) soundBlaster_->Close();
    soundBlasterOpen_ = false;
}

void ModuleDriver::Fill(std::int16_t* stereo, std::size_t frames) {
    if (player_) {
        if (volumesChanged_.exchange(false)) {
            for (int channel = 0; channel < 4; ++channel) player_->SetChannelVolume(channel, volumes_[channel]);
        }
        player_->Render(stereo, frames);
    } else {
        std::memset(stereo, 0, frames * 2 * sizeof *stereo);
    }
    MixSpeaker(stereo, frames);
    if (rampingDown_.load(std::memory_order_relaxed)) RampDown(stereo, frames);
}

void ModuleDriver::MixSpeaker(std::int16_t* stereo, std::size_t frames) {
    const std::uint64_t first = mixedFrames_;
    const std::uint64_t end = first + frames;
    std::size_t done = 0;
    std::size_t out = switchesOut_.load(std::memory_order_relaxed);
    while (out != switchesIn_.load(std::memory_order_acquire)) {
        const ToneSwitch next = switches_[out % kToneSwitches];
        const std::int64_t since = next.at - anchorAt_;
        std::uint64_t at = first + done;
        // Its place from the anchor; one that would fall before what is still to mix (the
        // first after a quiet spell, or one the output came late for) goes at once and
        // anchors those after it.
        if (anchored_ && since >= 0) {
            // In whole seconds and the rest, so that a tone held for days does not overflow.
            constexpr std::int64_t kNs = 1000000000;
            const auto due = anchorFrame_ + static_cast<std::uint64_t>(since / kNs * kOutputRate +
                                                                      since % kNs * kOutputRate / kNs);
            if (due >= at) at = due;
            else anchored_ = false;
        } else {
            anchored_ = false;
        }
        if (!anchored_) {
            anchored_ = true;
            anchorFrame_ = at;
            anchorAt_ = next.at;
        }
        if (at >= end) break;  // for a later buffer
        const auto upTo = static_cast<std::size_t>(at - first);
        MixStretch(stereo + 2 * done, upTo - done, hz_);
        done = upTo;
        hz_ = next.hz;
        lastSwitchFrame_ = at;
        switchesOut_.store(++out, std::memory_order_release);
    }
    MixStretch(stereo + 2 * done, frames - done, hz_);
    mixedFrames_ = end;
    // Nothing waiting. After a dropped switch the tone goes to where the last one put it.
    // Switches close together keep their rhythm; one after a quiet spell starts afresh, at
    // once, and no drift between the clocks builds up.
    if (out == switchesIn_.load(std::memory_order_acquire)) {
        if (switchDropped_.exchange(false, std::memory_order_acq_rel)) hz_ = toneHz_.load();
        if (hz_ == 0 && end - lastSwitchFrame_ > kQuietSpellFrames) anchored_ = false;
    }
}

void ModuleDriver::MixStretch(std::int16_t* stereo, std::size_t frames, unsigned hz) {
    static_assert(-32768 * kMusicRange / 32767 - kToneAmplitude >= -32768);
    static_assert(32767 * kMusicRange / 32767 + kToneAmplitude <= 32767);
    if (hz == 0) {
        tonePhase_ = 0;
        toneLevel_ = kToneAmplitude;
        // The music alone, as nearly always: one pass of plain arithmetic, which the compiler
        // turns into vector instructions.
        for (std::size_t i = 0; i < frames * 2; ++i) stereo[i] = static_cast<std::int16_t>(WithHeadroom(stereo[i]));
        return;
    }
    for (std::size_t i = 0; i < frames * 2; i += 2) {
        // The speaker's cone is either out or in: a square wave that flips twice a period.
        tonePhase_ += 2 * hz;
        if (tonePhase_ >= static_cast<unsigned>(kOutputRate)) {
            if ((tonePhase_ / kOutputRate) % 2 == 1) toneLevel_ = static_cast<std::int16_t>(-toneLevel_);
            tonePhase_ %= kOutputRate;
        }
        for (std::size_t c = 0; c < 2; ++c) {
            stereo[i + c] = static_cast<std::int16_t>(WithHeadroom(stereo[i + c]) + toneLevel_);
        }
    }
}

void ModuleDriver::RampDown(std::int16_t* stereo, std::size_t frames) {
    for (std::size_t i = 0; i < frames * 2; i += 2) {
        const std::size_t left = rampFrame_ < kRampDownFrames ? kRampDownFrames - rampFrame_ : 0;
        ++rampFrame_;
        for (std::size_t c = 0; c < 2; ++c) {
            stereo[i + c] = static_cast<std::int16_t>(stereo[i + c] * static_cast<int>(left) /
                                                      static_cast<int>(kRampDownFrames));
        }
    }
}

}  // namespace sound
