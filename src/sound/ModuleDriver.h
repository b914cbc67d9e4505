// The module player driver as the program sees it (its four calls) and the speaker's sound
// beside it. The music goes to the Sound Blaster's stand-in, an audio output, when there is
// one, else to the silent device; the speaker's square wave is mixed into the same output
// while it is open. Without a player (the sound backend could not be loaded) a module that
// passes the check still "plays" on the silent device, as on a PC with no card.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "pc/DosFiles.h"
#include "pc/ModuleKit.h"
#include "pc/SpeakerSound.h"
#include "sound/AudioOutput.h"
#include "sound/DosMemory.h"
#include "sound/ModulePlayer.h"
#include "sound/SilentOutput.h"

namespace sound {

class ModuleDriver : public pc::ModuleKit, public pc::SpeakerSound, private AudioSource {
public:
    // The driver's output devices, by number.
    static constexpr std::uint16_t kSoundBlaster = 7;
    static constexpr std::uint16_t kNoSound = 15;

    // Modules are read through `dos`. `player` may be null: nothing is heard. `soundBlaster`
    // may be null: a machine without one. `silent` stands in for device 15 (null: the
    // real-time silent output).
    ModuleDriver(pc::DosFiles& dos, std::unique_ptr<ModulePlayer> player, std::unique_ptr<AudioOutput> soundBlaster,
                 std::size_t dosMemory = DosMemory::kConventionalFree, std::unique_ptr<AudioOutput> silent = nullptr);
    ~ModuleDriver() override;

    // ModuleKit
    void DetectOutputDevices() override;
    void SetChannelVolumes(std::uint8_t v1, std::uint8_t v2, std::uint8_t v3, std::uint8_t v4) override;
    std::uint16_t StartPlayer(std::uint16_t device, std::uint16_t rate, std::uint16_t effectOption,
                              std::uint16_t endOfSongMode, std::string_view fileName) override;
    void StopPlayer() override;

    // SpeakerSound
    bool PlayTone(unsigned hz) override;

    // Where the switches of the tone take their times from, in nanoseconds (by default the
    // host's monotonic clock); a test's own clock lays them out as it likes.
    using Clock = std::int64_t (*)();
    void UseClock(Clock clock) { clock_ = clock; }

    bool playing() const { return playing_; }
    // The device the music plays on; 0 when idle.
    std::uint16_t device() const { return device_; }
    std::uint16_t outputRate() const { return outputRate_; }
    std::uint16_t effectOption() const { return effectOption_; }
    std::uint16_t endOfSongMode() const { return endOfSongMode_; }
    const DosMemory& memory() const { return memory_; }
    // Whether a stop found the output's thread stuck in the player and left it there. An
    // abandoned driver is not to be destroyed (that thread may still run in it), and plays
    // nothing more.
    bool abandoned() const { return abandoned_; }
    // Keeps what a stuck audio thread may still run in for the rest of the process: never
    // destroyed, and held where a leak checker sees it kept rather than lost.
    static void KeepToTheEnd(std::shared_ptr<void> object);

private:
    // AudioSource: the music, then the speaker on top; on the way out, both ramped down.
    void Fill(std::int16_t* stereo, std::size_t frames) override;
    void MixSpeaker(std::int16_t* stereo, std::size_t frames);
    // The music with headroom, and the tone at `hz` on top, over one stretch of frames.
    void MixStretch(std::int16_t* stereo, std::size_t frames, unsigned hz);
    void RampDown(std::int16_t* stereo, std::size_t frames);

    // Status 0, 1 or 4, with the module's bytes in `module_` on 0.
    std::uint16_t LoadModule(std::string_view fileName);
    void CloseOutput();

    pc::DosFiles& dos_;
    std::unique_ptr<ModulePlayer> player_;
    std::unique_ptr<AudioOutput> soundBlaster_;
    std::unique_ptr<AudioOutput> silent_;
    AudioOutput* output_ = nullptr;  // the one started, while playing
    bool soundBlasterPresent_ = false;
    bool soundBlasterOpen_ = false;

    DosMemory memory_;
    std::vector<std::uint8_t> module_;  // the module's block, held while it plays
    bool playing_ = false;
    bool abandoned_ = false;
    std::uint16_t device_ = 0;
    std::uint16_t outputRate_ = 0;
    std::uint16_t effectOption_ = 0;
    std::uint16_t endOfSongMode_ = 0;

    // Set on the program's thread, taken up by the output's.
    std::array<std::atomic<std::uint8_t>, 4> volumes_;
    std::atomic<bool> volumesChanged_{true};
    std::atomic<unsigned> toneHz_{0};  // the last switch, which the tone ends up at
    // The switches of the tone, with their times, on their way to the output's thread. The
    // device takes a buffer at a time, so the tone can start no sooner than the next one;
    // its end goes where its length says, not at a buffer's edge, when it comes before that
    // frame is mixed, and at once when it comes later: a tone is never cut short, nor one
    // shorter than a buffer lost.
    struct ToneSwitch {
        unsigned hz;
        std::int64_t at;  // ns
    };
    static constexpr std::size_t kToneSwitches = 64;
    std::array<ToneSwitch, kToneSwitches> switches_{};
    std::atomic<std::size_t> switchesIn_{0};   // written by the program's thread
    std::atomic<std::size_t> switchesOut_{0};  // written by the output's thread
    std::atomic<bool> switchDropped_{false};
    Clock clock_;
    std::atomic<bool> audible_{false};
    std::atomic<bool> rampingDown_{false};

    // Owned by the output's thread: the speaker's square wave, and how far the ramp is.
    unsigned hz_ = 0;                 // the tone sounding now
    std::uint64_t mixedFrames_ = 0;   // frames mixed since the output started
    // A switch's frame is the anchor's frame plus its time since the anchor's. The first
    // switch after a quiet spell becomes the anchor, at the first frame not yet mixed.
    std::uint64_t anchorFrame_ = 0;
    std::int64_t anchorAt_ = 0;
    bool anchored_ = false;
    std::uint64_t lastSwitchFrame_ = 0;
    static constexpr std::uint64_t kQuietSpellFrames = kOutputRate / 10;
    unsigned tonePhase_ = 0;
    std::int16_t toneLevel_ = kToneAmplitude;
    std::size_t rampFrame_ = 0;
    static constexpr std::int16_t kToneAmplitude = 6000;
    // The music is mixed into what the tone leaves of the 16-bit range, so music and tone
    // add up without ever being clamped into the rails.
    static constexpr int kMusicRange = 32767 - kToneAmplitude;
    static int WithHeadroom(int sample);
};

}  // namespace sound
