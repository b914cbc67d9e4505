// The module check, and the driver that relies on it, against what the file's header
// describes: a file is played only when it holds every byte the header promises, and the
// size the header promises is computed without overflow whatever its fields hold.
//
// Input: the module file's bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pc/ModuleKit.h"
#include "sound/AudioOutput.h"
#include "sound/ModuleDriver.h"
#include "sound/ModuleFormat.h"
#include "sound/XmpPlayer.h"
#include "presenters/testmachine/TestMachine.h"

namespace {

namespace sound = sound;

void Require(bool holds) {
    if (!holds) __builtin_trap();
}

// The module file's name: 0FFh 2Eh 0FFh.
constexpr std::string_view kModuleName = "\xFF.\xFF";

// The largest module a header can describe: 256 patterns (the order table holds bytes) and
// 31 samples of 65535 words.
constexpr std::uint64_t kLargestModule = sound::kModuleHeaderBytes + 256 * sound::kPatternBytes + 31 * 65535 * 2;
constexpr std::uint64_t kSmallestModule = sound::kModuleHeaderBytes + sound::kPatternBytes;

// The header's promise worked out again the long way, every step checked.
std::optional<std::uint64_t> DescribedBytes(std::span<const std::uint8_t> file) {
    if (file.size() < sound::kModuleHeaderBytes) return std::nullopt;
    constexpr std::array<const char*, 4> kMarks = {"M.K.", "M!K!", "FLT4", "4CHN"};
    bool marked = false;
    for (const char* mark : kMarks) marked = marked || std::memcmp(file.data() + 1080, mark, 4) == 0;
    if (!marked) return std::nullopt;
    std::uint64_t highest = 0;
    for (std::size_t i = 952; i < 952 + 128; ++i) highest = file[i] > highest ? file[i] : highest;
    std::uint64_t total = 0;
    Require(!__builtin_mul_overflow(highest + 1, std::uint64_t{1024}, &total));
    Require(!__builtin_add_overflow(total, std::uint64_t{1084}, &total));
    for (std::size_t record = 20; record < 20 + 31 * 30; record += 30) {
        const std::uint64_t words = std::uint64_t{file[record + 22]} << 8 | file[record + 23];
        Require(!__builtin_add_overflow(total, words * 2, &total));
    }
    return total;
}

// An output the fuzzer pulls by hand, so the player runs without a device or a thread.
class PulledOutput : public sound::AudioOutput {
public:
    bool Open() override { return true; }
    void Start(sound::AudioSource& source) override { source_ = &source; }
    void Close() override { source_ = nullptr; }
    bool Audible() const override { return false; }
    void Pull(std::size_t frames) {
        std::vector<std::int16_t> stereo(frames * 2);
        if (source_ != nullptr) source_->Fill(stereo.data(), frames);
    }

private:
    sound::AudioSource* source_ = nullptr;
};

struct Rig {
    presenters::testmachine::TestMachine machine;
    PulledOutput* card;
    std::unique_ptr<sound::ModuleDriver> driver;

    Rig() {
        auto output = std::make_unique<PulledOutput>();
        card = output.get();
        driver = std::make_unique<sound::ModuleDriver>(machine.machine().dos, std::make_unique<sound::XmpPlayer>(),
                                                       std::move(output));
        machine.machine().moduleKit = driver.get();
        driver->DetectOutputDevices();
    }
    ~Rig() { machine.machine().moduleKit = nullptr; }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    std::uint16_t Start(std::span<const std::uint8_t> file) {
        machine.WriteFile(kModuleName, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
        return driver->StartPlayer(sound::ModuleDriver::kSoundBlaster, 10000, 0, 4, kModuleName);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const auto bytes = sound::ModuleBytes(file);
    const auto described = DescribedBytes(file);

    Require(sound::HasModuleSignature(file) == described.has_value());
    Require(bytes.has_value() == described.has_value());
    if (bytes) {
        Require(*bytes == *described);
        Require(*bytes >= kSmallestModule && *bytes <= kLargestModule);
        // The promise is the header's alone: the bytes behind it change nothing.
        Require(sound::ModuleBytes(file.first(sound::kModuleHeaderBytes)) == bytes);
    }

    // A fresh machine and player for every input: nothing one input leaves in the player
    // can decide what the next one does, so any input the fuzzer saves fails again alone.
    Rig rig;
    const std::uint16_t status = rig.Start(file);
    if (status == pc::ModuleKit::kPlaying) {
        Require(bytes && size >= *bytes);
        rig.card->Pull(2048);
        rig.driver->StopPlayer();
        // One byte short of the promise is refused.
        Require(rig.Start(file.first(*bytes - 1)) != pc::ModuleKit::kPlaying);
        rig.driver->StopPlayer();
    } else if (!bytes) {
        Require(status == pc::ModuleKit::kLoadFailed);
    }
    return 0;
}
