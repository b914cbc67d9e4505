/*
 * Starts and stops background music through a driver that may be absent, and turns the status of a
 * failed start into a console line. Starting goes through detection, then volumes, then the player
 * itself.
 */
#include "program/music/Music.h"

#include "program/console/Console.h"
#include "program/console/IoResult.h"
#include "pc/Machine.h"

namespace {

// The values every start passes to the driver.
constexpr std::uint8_t kFullVolume = 255;
constexpr std::uint16_t kSoundBlaster = 7;
constexpr std::uint16_t kOutputRate = 10000;
constexpr std::uint16_t kVolumeSlidesOn = 0;
constexpr std::uint16_t kRepeatFromStart = 4;

struct StatusMessage {
    std::uint16_t status;
    const char* text;
};
constexpr StatusMessage kMessages[] = {
    {pc::ModuleKit::kLoadFailed, "Not a mod"},
    {pc::ModuleKit::kAlreadyPlaying, "Already playing"},
    {pc::ModuleKit::kOutOfMemory, "Out of memory"},
};

}  // namespace

void PlayModule(ShortString fileName) {
    pc::ModuleKit* kit = pc::Pc().moduleKit;
    // With no driver resident there is nothing that could read the file.
    std::uint16_t status = pc::ModuleKit::kLoadFailed;
    if (kit) {
        // Detection has to precede the start: ModuleDriver picks the sound card only when
        // detection has found it, and plays to its silent output otherwise.
        kit->DetectOutputDevices();
        kit->SetChannelVolumes(kFullVolume, kFullVolume, kFullVolume, kFullVolume);
        status = kit->StartPlayer(kSoundBlaster, kOutputRate, kVolumeSlidesOn, kRepeatFromStart,
                                  fileName.View());
    }
    // A status that is not in the table, such as that of a successful start, writes nothing and
    // leaves the screen as it was.
    for (const StatusMessage& m : kMessages) {
        if (m.status != status) continue;
        ConsoleWrite(std::string_view(m.text));
        ConsoleEndLine();
        CheckIoResult();
    }
}

void StopModule() {
    if (pc::ModuleKit* kit = pc::Pc().moduleKit) kit->StopPlayer();
}
