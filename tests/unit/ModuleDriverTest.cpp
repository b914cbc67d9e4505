// The module player driver: what it accepts and refuses, and how the music it plays goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <span>
#include <thread>
#include <tuple>
#include <unistd.h>

#include <cstdlib>

#include "ModFixture.h"
#include "ModuleTestRig.h"
#include "sound/ModuleFormat.h"
#include "sound/ModulePlayer.h"
#include "sound/SdlOutput.h"
#include "sound/SilentOutput.h"

using namespace modfixture;
using pc::ModuleKit;

namespace {

// The call is qualified because, inside this namespace, a plain OneNote finds only this overload,
// which takes no argument. 512 bytes hold 16 cycles of the 32-byte square wave.
Module OneNote() { return modfixture::OneNote(512); }

// Two patterns and two samples, so cuts in either part can be made.
Module TwoPatternsTwoSamples() {
    // Pattern 0 and sample 1 come from OneNote. Order 1 adds a second pattern that plays sample 2
    // on channel 2, so the file has a second pattern and more sample data behind the header.
    Module m = OneNote();
    m.orders = {0, 1};
    m.instruments[1] = Looped(SquareSample(256));
    m.At(1, 0, 1) = {2, kA2, 0, 0};
    return m;
}

}  // namespace

TEST(ModuleDriver, StartPlayerStatusesForEveryWayALoadEnds) {
    const std::string good = TwoPatternsTwoSamples().Bytes();
    const std::size_t patternsEnd = sound::kModuleHeaderBytes + 2 * sound::kPatternBytes;
    Module wrongSignature = TwoPatternsTwoSamples();
    wrongSignature.signature = "8CHN";
    struct Case {
        const char* what;
        std::string fileName;
        std::string bytes;  // written as the module file
        std::size_t dosMemory;
        bool startTwice;
        std::uint16_t status;
    };
    const std::size_t plenty = sound::DosMemory::kConventionalFree;
    const Case cases[] = {
        {"missing file", "nothing.mod", good, plenty, false, pc::ModuleKit::kLoadFailed},
        {"empty name", "", good, plenty, false, pc::ModuleKit::kLoadFailed},
        {"1079 bytes", kModuleName, good.substr(0, 1079), plenty, false, pc::ModuleKit::kLoadFailed},
        {"header only", kModuleName, good.substr(0, 1084), plenty, false, pc::ModuleKit::kLoadFailed},
        {"samples cut short", kModuleName, good.substr(0, good.size() - 1), plenty, false,
         pc::ModuleKit::kLoadFailed},
        {"patterns cut short", kModuleName, good.substr(0, patternsEnd - 1), plenty, false,
         pc::ModuleKit::kLoadFailed},
        {"not a module", kModuleName, wrongSignature.Bytes(), plenty, false, pc::ModuleKit::kLoadFailed},
        {"memory refused for the header", kModuleName, good, 1000, false, pc::ModuleKit::kOutOfMemory},
        {"memory refused for the whole", kModuleName, good, good.size() - 1, false,
         pc::ModuleKit::kOutOfMemory},
        {"already playing", kModuleName, good, plenty, true, pc::ModuleKit::kAlreadyPlaying},
        {"a good module", kModuleName, good, plenty, false, pc::ModuleKit::kPlaying},
        {"exactly the memory it needs", kModuleName, good, good.size(), false, pc::ModuleKit::kPlaying},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleRig rig(c.dosMemory);
        rig.tm.WriteFile(kModuleName, c.bytes);
        if (c.startTwice) {
            ASSERT_EQ(rig.Start(), pc::ModuleKit::kPlaying);
        }
        EXPECT_EQ(rig.Start(c.fileName), c.status);

        const bool plays = c.status == pc::ModuleKit::kPlaying || c.startTwice;
        EXPECT_EQ(rig.driver->playing(), plays);
        EXPECT_EQ(rig.output->pulling(), plays);
        EXPECT_EQ(rig.output->isOpen, plays);  // a failed start gives the device back too
        if (!plays) {
            EXPECT_EQ(rig.driver->memory().available(), c.dosMemory);
        }
        // The file is closed: every handle is free again.
        EXPECT_EQ(rig.tm.machine().dos.Close(pc::DosFiles::kFirstFileHandle).code, 6);

        rig.driver->StopPlayer();
        EXPECT_FALSE(rig.driver->playing());
        EXPECT_FALSE(rig.output->isOpen);
        EXPECT_EQ(rig.driver->memory().available(), c.dosMemory);
        rig.driver->StopPlayer();  // idle: nothing
        EXPECT_FALSE(rig.driver->playing());
    }
}

TEST(ModuleDriver, AcceptsEachFourChannelSignatureAndTheNameInItsUtf8Form) {
    for (const char* signature : {"M.K.", "M!K!", "FLT4", "4CHN"}) {
        SCOPED_TRACE(signature);
        ModuleRig rig;
        Module m = OneNote();
        m.signature = signature;
        rig.tm.WriteFile("\xC2\xA0.\xC2\xA0", m.Bytes());  // no-break space, dot, no-break space
        ASSERT_EQ(rig.Start(), pc::ModuleKit::kPlaying);
        const auto peaks = PeaksPerWindow(rig.output->Pull(kFramesPerMs * 100), 100);
        EXPECT_GT(peaks[0], 1000);
    }
}

TEST(ModuleDriver, WithoutACardTheSearchEndsAtNoSoundAndTheValuesPassedAreKept) {
    ModuleRig rig(sound::DosMemory::kConventionalFree, /*soundBlaster=*/false);
    EXPECT_EQ(rig.Start(OneNote()), pc::ModuleKit::kPlaying);
    EXPECT_EQ(rig.driver->device(), sound::ModuleDriver::kNoSound);
    EXPECT_TRUE(rig.silent->pulling());
    EXPECT_FALSE(rig.output->pulling());
    EXPECT_EQ(rig.driver->outputRate(), 10000);
    EXPECT_EQ(rig.driver->endOfSongMode(), 4);
    // Nobody hears the silent device, so the speaker's tone goes to the bell.
    EXPECT_FALSE(rig.driver->PlayTone(440));
    rig.driver->StopPlayer();
    EXPECT_FALSE(rig.silent->pulling());

}

TEST(ModuleDriver, WithACardTheMusicGoesToIt) {
    ModuleRig rig;
    EXPECT_EQ(rig.Start(OneNote()), pc::ModuleKit::kPlaying);
    EXPECT_EQ(rig.driver->device(), sound::ModuleDriver::kSoundBlaster);
    EXPECT_TRUE(rig.output->pulling());
    EXPECT_FALSE(rig.silent->pulling());
}

TEST(ModuleDriver, SongStartsAgainAtTheFirstPositionWhateverTheRestartByteSays) {
    // Order 0 silences channel 1 for one row, order 1 sounds it for one row.
    Module m;
    m.instruments[0] = Looped(SquareSample(512));
    m.orders = {0, 1};
    m.restart = 1;
    m.At(0, 0, 0) = {0, 0, 0xC, 0};     // volume 0
    m.At(0, 0, 1) = {0, 0, 0xF, 3};     // 3 ticks a row: 60 ms
    m.At(0, 0, 2) = {0, 0, 0xD, 0};     // the pattern ends after this row
    m.At(1, 0, 0) = {1, kC2, 0xC, 64};  // full volume
    m.At(1, 0, 2) = {0, 0, 0xD, 0};
    ModuleRig rig;
    ASSERT_EQ(rig.Start(m), pc::ModuleKit::kPlaying);
    const auto peaks = PeaksPerWindow(rig.output->Pull(kFramesPerMs * 60 * 8), 60);
    ASSERT_EQ(peaks.size(), 8u);
    for (std::size_t row = 0; row < peaks.size(); ++row) {
        SCOPED_TRACE(row);
        if (row % 2 == 0) {
            EXPECT_EQ(peaks[row], 0);
        } else {
            EXPECT_GT(peaks[row], 1000);
        }
    }
}

TEST(ModuleDriver, PositionJumpIsObeyed) {
    // Order 1 is loud; order 0 jumps over it to the quiet order 2.
    auto song = [](bool jump) {
        Module m;
        m.instruments[0] = Looped(SquareSample(512));
        m.orders = {0, 1, 2};
        m.At(0, 0, 0) = {1, kC2, 0xC, 16};
        m.At(0, 0, 1) = {0, 0, 0xF, 3};
        m.At(0, 0, 2) = jump ? Cell{0, 0, 0xB, 2} : Cell{0, 0, 0xD, 0};
        m.At(1, 0, 0) = {1, kC2, 0xC, 64};
        m.At(1, 0, 2) = {0, 0, 0xD, 0};
        m.At(2, 0, 0) = {1, kC2, 0xC, 16};
        m.At(2, 0, 2) = {0, 0, 0xD, 0};
        return m;
    };
    auto play = [](const Module& m) {
        ModuleRig rig;
        EXPECT_EQ(rig.Start(m), pc::ModuleKit::kPlaying);
        return PeaksPerWindow(rig.output->Pull(kFramesPerMs * 60 * 6), 60);
    };
    const auto without = play(song(false));
    const auto with = play(song(true));
    const int quiet = without[0];
    ASSERT_GT(quiet, 0);
    EXPECT_GT(without[1], 3 * quiet);  // the loud order, when nothing jumps over it
    for (std::size_t row = 0; row < with.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_GT(with[row], 0);
        EXPECT_LT(with[row], 2 * quiet);
    }
}

TEST(ModuleDriver, VolumeSlideIsCarriedOut) {
    Module m;
    m.instruments[0] = Looped(SquareSample(512));
    m.orders = {0};
    m.At(0, 0, 0) = {1, kC2, 0xC, 64};
    m.At(0, 0, 1) = {0, 0, 0xF, 6};                             // 120 ms a row
    for (int row = 1; row < 64; ++row) m.At(0, row, 0) = {0, 0, 0xA, 0x01};  // down 1 a tick
    ModuleRig rig;
    ASSERT_EQ(rig.Start(m), pc::ModuleKit::kPlaying);
    const auto peaks = PeaksPerWindow(rig.output->Pull(kFramesPerMs * 120 * 12), 120);
    ASSERT_GT(peaks[0], 1000);
    for (std::size_t row = 2; row < peaks.size(); ++row) EXPECT_LT(peaks[row], peaks[row - 1]);
    // Five ticks a row slide: after eleven rows 64 is down to 9.
    EXPECT_LT(peaks[11], peaks[0] / 4);
}

TEST(ModuleDriver, ChannelVolumesScaleEachChannel) {
    ModuleRig rig;
    rig.tm.WriteFile(kModuleName, OneNote().Bytes());
    rig.driver->DetectOutputDevices();
    rig.driver->SetChannelVolumes(0, 255, 255, 255);
    ASSERT_EQ(rig.driver->StartPlayer(7, 10000, 0, 4, kModuleName), pc::ModuleKit::kPlaying);
    EXPECT_EQ(PeaksPerWindow(rig.output->Pull(kFramesPerMs * 100), 100)[0], 0);
    rig.driver->SetChannelVolumes(255, 255, 255, 255);
    EXPECT_GT(PeaksPerWindow(rig.output->Pull(kFramesPerMs * 100), 100)[0], 1000);
}

TEST(ModuleDriver, SpeakerToneIsASquareWaveOfItsFrequencyUntilSwitchedOff) {
    ModuleRig rig;
    EXPECT_FALSE(rig.driver->PlayTone(440));  // no output open: the terminal rings its bell
    rig.driver->PlayTone(0);
    Module silent;
    silent.orders = {0};
    silent.At(0, 0, 0) = {};
    ASSERT_EQ(rig.Start(silent), pc::ModuleKit::kPlaying);

    EXPECT_TRUE(rig.driver->PlayTone(440));
    const auto tone = rig.output->Pull(kFramesPerMs * 50);
    EXPECT_TRUE(rig.driver->PlayTone(0));
    const auto after = rig.output->Pull(kFramesPerMs * 50);

    int flips = 0;
    for (std::size_t i = 2; i < tone.size(); i += 2) {
        ASSERT_NE(tone[i], 0) << "frame " << i / 2;
        EXPECT_EQ(tone[i], tone[i + 1]);
        if ((tone[i] > 0) != (tone[i - 2] > 0)) ++flips;
    }
    EXPECT_NEAR(flips, 44, 1);  // 22 periods in 50 ms
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](std::int16_t s) { return s == 0; }));

    rig.driver->StopPlayer();
    EXPECT_FALSE(rig.driver->PlayTone(440));
}

namespace {

std::atomic<std::int64_t> fakeNow{0};
std::int64_t FakeClock() { return fakeNow.load(); }
constexpr std::int64_t kNsPerMs = 1000000;

// The frames that sound (the silent module leaves only the tone) as [first, last) runs.
std::vector<std::pair<std::size_t, std::size_t>> Sounding(const std::vector<std::int16_t>& stereo) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t frame = 0; frame < stereo.size() / 2; ++frame) {
        if (stereo[2 * frame] == 0) continue;
        if (!runs.empty() && runs.back().second == frame) ++runs.back().second;
        else runs.emplace_back(frame, frame + 1);
    }
    return runs;
}

}  // namespace

TEST(ModuleDriver, TheToneStartsAtTheNextBufferAndEndsAtItsTimeOrAtOnceIfLate) {
    // Switches at these times (ms); a buffer of 512 frames is mixed every 512 frames of the
    // clock, from 0. The first switch starts at the next buffer; the others keep their
    // distance from it, to the frame, unless their frame was mixed before they came.
    struct Case {
        std::vector<std::pair<double, unsigned>> switches;
        std::vector<std::pair<std::size_t, std::size_t>> heard;  // frames from the first buffer
    };
    std::vector<Case> cases = {
        {{{1, 440}, {51, 0}}, {{512, 512 + 2400}}},                     // 50 ms, across buffers
        {{{1, 440}, {3, 0}}, {{512, 512 + 96}}},                         // 2 ms, inside one buffer
        {{{1, 440}, {21, 0}, {31, 880}, {41, 0}}, {{512, 1472}, {1952, 2432}}},  // two, 10 ms apart
        // On just before the buffer at 10.7 ms: the end, due at frame 2912, comes after the
        // buffer holding that frame was mixed (at 53.3 ms), and goes with the next.
        {{{10, 440}, {60, 0}}, {{512, 3072}}},
    };
    // More switches at once than the queue holds: the last, dropped, still ends the tone,
    // a buffer on.
    Case flood;
    for (int i = 0; i < 64; ++i) flood.switches.emplace_back(1, i % 2 == 0 ? 0 : 440);
    flood.switches.emplace_back(1, 0);
    flood.heard = {{512, 1024}};
    cases.push_back(flood);
    for (const Case& c : cases) {
        Module silent;
        silent.orders = {0};
        silent.At(0, 0, 0) = {};
        ModuleRig rig;
        rig.driver->UseClock(&FakeClock);
        fakeNow = 0;
        ASSERT_EQ(rig.Start(silent), pc::ModuleKit::kPlaying);
        std::vector<std::int16_t> heard;
        std::size_t next = 0;
        for (int buffer = 0; buffer < 12; ++buffer) {
            const std::int64_t bufferAt = buffer * 512 * 1000 * kNsPerMs / 48000;
            // The switches that come before this buffer is asked for.
            while (next < c.switches.size() &&
                   static_cast<std::int64_t>(c.switches[next].first * kNsPerMs) < bufferAt) {
                fakeNow = static_cast<std::int64_t>(c.switches[next].first * kNsPerMs);
                rig.driver->PlayTone(c.switches[next].second);
                ++next;
            }
            fakeNow = bufferAt;
            const auto part = rig.output->Pull(512);
            heard.insert(heard.end(), part.begin(), part.end());
        }
        EXPECT_EQ(Sounding(heard), c.heard) << "switches from " << c.switches.front().first << " ms, "
                                            << c.switches.size() << " of them";
        rig.driver->StopPlayer();
    }
}

TEST(ModuleDriver, LoadingPrintsNothing) {
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(::fileno(capture), 2);
    {
        Module broken = OneNote();
        ModuleRig rig;
        std::string bytes = broken.Bytes();
        bytes[sound::kInstrumentsOffset + 25] = 0x7F;  // a volume past 64
        rig.tm.WriteFile(kModuleName, bytes);
        rig.Start();
        rig.driver->StopPlayer();
        rig.Start(OneNote());
        rig.output->Pull(kFramesPerMs * 20);
    }
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_EQ(std::ftell(capture), 0);
    std::fclose(capture);
}

TEST(ModuleSilentOutput, RendersAtTheOutputRateNotFlatOut) {
    struct Counter : sound::AudioSource {
        void Fill(std::int16_t*, std::size_t count) override { frames += count; }
        std::atomic<std::size_t> frames{0};
    } counter;
    sound::SilentOutput silent;
    const auto start = std::chrono::steady_clock::now();
    silent.Start(counter);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    silent.Close();
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    const std::size_t frames = counter.frames;
    EXPECT_GT(frames, 0u);
    // Never ahead of real time by more than the block under way.
    EXPECT_LE(frames, static_cast<std::size_t>(elapsed.count()) * sound::kOutputRate / 1'000'000 + 1024);
    silent.Close();  // closed already: nothing
    EXPECT_EQ(counter.frames, frames);
}

TEST(ModuleDriver, WithoutThePlayerAModuleThatPassesTheCheckPlaysSilentlyOnNoSound) {
    // The sound backend could not be loaded: no player, no card.
    const std::string good = OneNote().Bytes();
    for (const auto& [what, bytes, status] : {std::tuple{"a good module", good, pc::ModuleKit::kPlaying},
                                              std::tuple{"cut short", good.substr(0, good.size() - 1),
                                                         pc::ModuleKit::kLoadFailed}}) {
        SCOPED_TRACE(what);
        ModuleRig rig(sound::DosMemory::kConventionalFree, /*soundBlaster=*/false, /*player=*/false);
        rig.tm.WriteFile(kModuleName, bytes);
        ASSERT_EQ(rig.Start(), status);
        EXPECT_EQ(rig.driver->playing(), status == pc::ModuleKit::kPlaying);
        if (status == pc::ModuleKit::kPlaying) {
            EXPECT_EQ(rig.driver->device(), sound::ModuleDriver::kNoSound);
            ASSERT_TRUE(rig.silent->pulling());
            const auto audio = rig.silent->Pull(kFramesPerMs * 20);
            EXPECT_TRUE(std::all_of(audio.begin(), audio.end(), [](std::int16_t s) { return s == 0; }));
            EXPECT_FALSE(rig.driver->PlayTone(440));
        }
        rig.driver->StopPlayer();
        EXPECT_EQ(rig.driver->memory().available(), sound::DosMemory::kConventionalFree);
    }
}

TEST(ModuleDriver, StoppingRampsTheSoundDownToSilenceBeforeTheDeviceCloses) {
    Module quiet;
    quiet.orders = {0};
    quiet.At(0, 0, 0) = {};
    struct Case {
        const char* what;
        Module module;
        unsigned toneHz;
    };
    for (const Case& c : {Case{"music", OneNote(), 0}, Case{"speaker tone", quiet, 440},
                          Case{"music and tone", OneNote(), 440}}) {
        SCOPED_TRACE(c.what);
        ModuleRig rig;
        ASSERT_EQ(rig.Start(c.module), pc::ModuleKit::kPlaying);
        rig.driver->PlayTone(c.toneHz);
        const auto before = rig.output->Pull(kFramesPerMs * 40);
        const int level = PeaksPerWindow(before, 40)[0];
        ASSERT_GT(level, 2000);
        rig.driver->StopPlayer();

        const std::vector<std::int16_t>& tail = rig.output->tail;
        ASSERT_GT(tail.size(), sound::kRampDownFrames * 2);
        // It starts from the sound as it was, not from a cut, and dies away under a straight
        // line to zero.
        int start = 0;
        for (std::size_t i = 0; i < 16; ++i) start = std::max(start, std::abs(int{tail[i]}));
        EXPECT_GT(start, 2000);
        for (std::size_t frame = 0; frame < tail.size() / 2; ++frame) {
            const long left = static_cast<long>(sound::kRampDownFrames) - static_cast<long>(frame);
            const long bound = std::max(0L, level * left / static_cast<long>(sound::kRampDownFrames)) + 1;
            for (std::size_t c2 = 0; c2 < 2; ++c2) {
                ASSERT_LE(std::abs(long{tail[frame * 2 + c2]}), bound) << "frame " << frame;
            }
        }
        EXPECT_EQ(tail.back(), 0);
        EXPECT_FALSE(rig.output->isOpen);
    }
}

TEST(ModuleDriver, TheSpeakerToneAddsToEvenTheLoudestMusicWithoutClipping) {
    // All four channels at full swing in step: as loud as a module gets.
    Module loud;
    loud.orders = {0};
    loud.instruments[0] = Looped(SquareSample(512, 64, 127));
    for (int channel = 0; channel < 4; ++channel) loud.At(0, 0, channel) = {1, kC2, 0, 0};
    auto render = [&](unsigned toneHz) {
        ModuleRig rig;
        EXPECT_EQ(rig.Start(loud), pc::ModuleKit::kPlaying);
        rig.driver->PlayTone(toneHz);
        return rig.output->Pull(kFramesPerMs * 50);
    };
    const auto music = render(0);
    const auto both = render(440);
    const int peak = PeaksPerWindow(music, 50)[0];
    // Loud enough that, mixed at full range, music and tone would pass the rails.
    constexpr long kRoom = 32767 - 6000;
    EXPECT_GT(peak * 32767L / kRoom + 6000, 32767);
    for (std::size_t i = 0; i < music.size(); ++i) {
        ASSERT_EQ(std::abs(both[i] - music[i]), 6000) << "sample " << i;
    }
}

namespace {

// A module that passes the 4-channel check while its title claims DIGI Booster's format:
// libxmp, left to choose, takes it for that, and that format's player never returns.
std::string DigiBoosterTitled() {
    std::string bytes(2108, '\0');
    bytes.replace(0, 19, "DIGI Booster module");
    bytes[45] = 0x44;
    bytes[47] = 0x4d;
    bytes[48] = static_cast<char>(0xff);
    bytes.replace(1080, 4, "M.K.");
    return bytes;
}

// A player whose render does not come back until told to.
std::atomic<bool> renderHeld{true};
std::atomic<bool> inRender{false};
class StuckPlayer : public sound::ModulePlayer {
public:
    bool Load(std::span<const std::uint8_t>, int) override { return true; }
    void Unload() override { unloaded = true; }
    void SetChannelVolume(int, std::uint8_t) override {}
    void Render(std::int16_t*, std::size_t) override {
        inRender = true;
        while (renderHeld) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool unloaded = false;
};

}  // namespace

TEST(ModuleDriver, PlaysOnlyWhatLibxmpTakesForTheCheckedLayout) {
    {
        ModuleRig rig;
        rig.tm.WriteFile(kModuleName, DigiBoosterTitled());
        EXPECT_EQ(rig.Start(), pc::ModuleKit::kLoadFailed);
        EXPECT_FALSE(rig.driver->playing());
        EXPECT_EQ(rig.driver->memory().available(), sound::DosMemory::kConventionalFree);
    }
    // The same title on a module libxmp still takes for ProTracker's plays.
    std::string retitled = OneNote().Bytes();
    retitled.replace(0, 19, "DIGI Booster module");
    ModuleRig rig;
    rig.tm.WriteFile(kModuleName, retitled);
    EXPECT_EQ(rig.Start(), pc::ModuleKit::kPlaying);
}

TEST(ModuleDriver, AStopWithThePlayerStuckLeavesItBehindWithinHalfASecond) {
    presenters::testmachine::TestMachine tm;
    tm.WriteFile(modfixture::kModuleName, OneNote().Bytes());
    renderHeld = true;
    // Kept to the end of the process on purpose: the stuck thread is still inside it.
    static sound::ModuleDriver* driver;
    driver = new sound::ModuleDriver(tm.machine().dos, std::make_unique<StuckPlayer>(), nullptr);
    ASSERT_EQ(driver->StartPlayer(7, 10000, 0, 4, modfixture::kModuleName), pc::ModuleKit::kPlaying);
    EXPECT_EQ(driver->device(), sound::ModuleDriver::kNoSound);
    while (!inRender) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    driver->StopPlayer();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(500));
    EXPECT_TRUE(driver->abandoned());
    EXPECT_FALSE(driver->playing());
    // Nothing more plays: the stuck thread may still be in the player.
    EXPECT_EQ(driver->StartPlayer(7, 10000, 0, 4, modfixture::kModuleName), pc::ModuleKit::kLoadFailed);
    renderHeld = false;  // the thread may end now, in what was left to it
}

TEST(ModuleSdlOutput, AClosePlaysTheTailAndThenNoPullComes) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Counter : sound::AudioSource {
        void Fill(std::int16_t* stereo, std::size_t count) override {
            std::fill(stereo, stereo + count * 2, std::int16_t{0});
            frames += count;
        }
        std::atomic<std::size_t> frames{0};
    } counter;
    sound::SdlOutput output;
    ASSERT_TRUE(output.Open());
    output.Start(counter);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    output.Close();
    EXPECT_FALSE(output.Abandoned());
    const std::size_t frames = counter.frames;
    EXPECT_GT(frames, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(counter.frames, frames);
}

// In a process of its own: the device it leaves open, and SDL's thread stuck in it, would
// be there for every test after it.
TEST(ModuleSdlOutput, AStuckCallbackIsLeftBehindAndTheCloseReturnsWithinHalfASecond) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            struct Stuck : sound::AudioSource {
                void Fill(std::int16_t*, std::size_t) override {
                    entered = true;
                    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                std::atomic<bool> entered{false};
            };
            auto* source = new Stuck;  // kept: SDL's thread stays inside it
            auto* output = new sound::SdlOutput;
            if (!output->Open()) {
                std::fputs("no dummy device\n", stderr);
                std::_Exit(2);
            }
            output->Start(*source);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!source->entered && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const auto start = std::chrono::steady_clock::now();
            output->Close();
            const auto took = std::chrono::steady_clock::now() - start;
            std::fprintf(stderr, "entered %d, took %lld ms, abandoned %d\n", source->entered.load(),
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                         output->Abandoned());
            std::_Exit(source->entered && output->Abandoned() && took < std::chrono::milliseconds(500) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "abandoned 1");
}

namespace {

// A player whose render gives every 16-bit sample value in turn, the same on both channels.
class EverySamplePlayer : public sound::ModulePlayer {
public:
    bool Load(std::span<const std::uint8_t>, int) override { return true; }
    void Unload() override {}
    void SetChannelVolume(int, std::uint8_t) override {}
    void Render(std::int16_t* stereo, std::size_t frames) override {
        for (std::size_t i = 0; i < frames; ++i, ++next) {
            stereo[2 * i] = stereo[2 * i + 1] = static_cast<std::int16_t>(-32768 + next % 65536);
        }
    }
    long next = 0;
};

}  // namespace

TEST(ModuleDriver, TheMusicKeepsItsHeadroomSampleForSampleWithAndWithoutTheTone) {
    // What the mix gave when it divided each sample: sample * (32767 - 6000) / 32767, plus
    // the tone's +-6000 square wave.
    for (unsigned hz : {0u, 440u}) {
        presenters::testmachine::TestMachine tm;
        tm.WriteFile(kModuleName, OneNote().Bytes());
        auto card = std::make_unique<ManualOutput>();
        ManualOutput* output = card.get();
        sound::ModuleDriver driver(tm.machine().dos, std::make_unique<EverySamplePlayer>(), std::move(card),
                                   sound::DosMemory::kConventionalFree, nullptr);
        driver.DetectOutputDevices();
        ASSERT_EQ(driver.StartPlayer(7, 10000, 0, 4, kModuleName), pc::ModuleKit::kPlaying);
        driver.PlayTone(hz);
        const auto mixed = output->Pull(65536);
        int level = 6000;
        unsigned phase = 0;
        for (long i = 0; i < 65536; ++i) {
            if (hz != 0) {
                phase += 2 * hz;
                if (phase >= 48000) {
                    if ((phase / 48000) % 2 == 1) level = -level;
                    phase %= 48000;
                }
            }
            const int want = static_cast<int>((-32768 + i) * (32767 - 6000) / 32767) + (hz != 0 ? level : 0);
            ASSERT_EQ(mixed[2 * i], want) << "sample " << -32768 + i << " at " << hz << " Hz";
            ASSERT_EQ(mixed[2 * i + 1], want) << "sample " << -32768 + i << " at " << hz << " Hz";
        }
        driver.StopPlayer();
    }
}
