// The driver on the test machine, with an output the test pulls by hand: the module is read
// through the PC's DOS and its audio rendered offline, frame by frame, with no device.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ModFixture.h"
#include "sound/AudioOutput.h"
#include "sound/ModuleDriver.h"
#include "sound/XmpPlayer.h"
#include "presenters/testmachine/TestMachine.h"

namespace modfixture {

// The module file's name: 0xFF 0x2E 0xFF.
inline const std::string kModuleName = "\xFF.\xFF";

// Like a real device, an audible one plays on until the ramp on the way out has been heard;
// what it pulled while closing is kept in `tail`.
class ManualOutput : public sound::AudioOutput {
public:
    explicit ManualOutput(bool present = true, bool audible = true) : present_(present), audible_(audible) {}
    bool Open() override { return isOpen = present_; }
    void Start(sound::AudioSource& source) override { source_ = &source; }
    void Close() override {
        if (source_ && audible_) tail = Pull(sound::kRampDownFrames + 64);
        source_ = nullptr;
        isOpen = false;
    }
    bool Audible() const override { return audible_; }

    bool pulling() const { return source_ != nullptr; }
    std::vector<std::int16_t> Pull(std::size_t frames) {
        std::vector<std::int16_t> stereo(frames * 2, 0);
        if (source_) source_->Fill(stereo.data(), frames);
        return stereo;
    }

    bool isOpen = false;
    std::vector<std::int16_t> tail;

private:
    bool present_;
    bool audible_;
    sound::AudioSource* source_ = nullptr;
};

// Only one at a time: its test machine is the installed PC.
struct ModuleRig {
    // `player`: false for a driver whose sound backend could not be loaded.
    explicit ModuleRig(std::size_t dosMemory = sound::DosMemory::kConventionalFree,
                       bool soundBlaster = true, bool player = true) {
        auto card = std::make_unique<ManualOutput>(soundBlaster);
        output = card.get();
        auto quiet = std::make_unique<ManualOutput>(true, /*audible=*/false);
        silent = quiet.get();
        driver = std::make_unique<sound::ModuleDriver>(
            tm.machine().dos, player ? std::make_unique<sound::XmpPlayer>() : nullptr, std::move(card),
            dosMemory, std::move(quiet));
        tm.machine().moduleKit = driver.get();
    }
    ~ModuleRig() { tm.machine().moduleKit = nullptr; }

    // As the program starts the music.
    std::uint16_t Start(const std::string& name = kModuleName) {
        driver->DetectOutputDevices();
        driver->SetChannelVolumes(255, 255, 255, 255);
        return driver->StartPlayer(7, 10000, 0, 4, name);
    }
    std::uint16_t Start(const Module& module) {
        tm.WriteFile(kModuleName, module.Bytes());
        return Start();
    }

    presenters::testmachine::TestMachine tm;
    ManualOutput* output;
    ManualOutput* silent;
    std::unique_ptr<sound::ModuleDriver> driver;
};

constexpr std::size_t kFramesPerMs = sound::kOutputRate / 1000;

// The largest sample of either channel over the middle half of each `windowMs` slice, so the
// player's short volume ramps at the edges do not count.
inline std::vector<int> PeaksPerWindow(const std::vector<std::int16_t>& stereo, int windowMs) {
    const std::size_t window = kFramesPerMs * static_cast<std::size_t>(windowMs) * 2;
    std::vector<int> peaks;
    for (std::size_t start = 0; start + window <= stereo.size(); start += window) {
        int peak = 0;
        for (std::size_t i = start + window / 4; i < start + window * 3 / 4; ++i) {
            peak = std::max(peak, std::abs(int{stereo[i]}));
        }
        peaks.push_back(peak);
    }
    return peaks;
}

}  // namespace modfixture
