// The program's sound: the backend module is loaded on the first call for music, from the
// folder it is looked for in, and music falls back to the silent device without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "ModFixture.h"
#include "ModuleTestRig.h"
#include "sound/SoundSystem.h"

using namespace modfixture;
using pc::ModuleKit;

namespace {

std::uint16_t StartMusic(sound::SoundSystem& sound) {
    sound.DetectOutputDevices();
    sound.SetChannelVolumes(255, 255, 255, 255);
    return sound.StartPlayer(7, 10000, 0, 4, kModuleName);
}

}  // namespace

TEST(ModuleSoundSystem, BeforeItIsAttachedNothingLoadsAndNothingPlays) {
    sound::SoundSystem sound(ZYPH_BINARY_DIR);
    EXPECT_FALSE(sound.PlayTone(440));
    sound.StopPlayer();
    EXPECT_EQ(StartMusic(sound), pc::ModuleKit::kLoadFailed);
    EXPECT_FALSE(sound.backendLoaded());
}

TEST(ModuleSoundSystem, LoadsTheBackendForMusicOrPlaysOnTheSilentDevice) {
    const std::string run = std::to_string(::getpid());
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / ("zyphgen-no-backend-" + run);
    std::filesystem::create_directories(empty);
    const std::filesystem::path foreign = std::filesystem::temp_directory_path() / ("zyphgen-foreign-backend-" + run);
    std::filesystem::create_directories(foreign);
    std::ofstream(foreign / "zyphgen-sound.so") << "not a shared library";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that plays nowhere, at its real pace
    struct Case {
        const char* what;
        std::string folder;
        bool loads;
    };
    for (const Case& c : {Case{"built beside the program", ZYPH_BINARY_DIR, true},
                          Case{"missing", empty.string(), false}, Case{"not a library", foreign.string(), false}}) {
        SCOPED_TRACE(c.what);
        presenters::testmachine::TestMachine tm;
        tm.WriteFile(kModuleName, OneNote(512).Bytes());
        sound::SoundSystem sound(c.folder);
        sound.Attach(tm.machine());
        EXPECT_EQ(tm.machine().moduleKit, &sound);
        EXPECT_FALSE(sound.PlayTone(440));  // no output open yet: the bell
        EXPECT_FALSE(sound.backendLoaded());
        EXPECT_EQ(StartMusic(sound), pc::ModuleKit::kPlaying);
        EXPECT_EQ(sound.backendLoaded(), c.loads);
        // The speaker is heard through the card only when there is one.
        EXPECT_EQ(sound.PlayTone(440), c.loads);
        sound.PlayTone(0);
        EXPECT_EQ(sound.StartPlayer(7, 10000, 0, 4, kModuleName), pc::ModuleKit::kAlreadyPlaying);
        sound.StopPlayer();
        EXPECT_FALSE(sound.PlayTone(440));
        tm.machine().InstallSound(nullptr, nullptr);
    }
    std::filesystem::remove_all(empty);
    std::filesystem::remove_all(foreign);
}
