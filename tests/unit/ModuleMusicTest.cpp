// The program's music start and stop over the real driver, on the test machine.
#include <gtest/gtest.h>

#include "ModFixture.h"
#include "ModuleTestRig.h"
#include "program/console/Console.h"
#include "program/music/Music.h"

using namespace modfixture;

namespace {

// Plays and stops a module through PlayModule and StopModule, then checks the result on the test
// machine's screen and in the driver and output that ModuleRig holds. The rig has to exist first,
// because it installs the driver as the machine's module kit; the module file, where a case has
// one, is written before music starts.
Module Playable() { return OneNote(64); }

}  // namespace

TEST(ModuleMusic, EachFailedStartWritesItsLineAtTheCursor) {
    struct Case {
        const char* what;
        std::string bytes;  // of the module file; empty: no file
        std::size_t dosMemory;
        bool playingAlready;
        const char* message;
    };
    const std::string good = Playable().Bytes();
    const Case cases[] = {
        {"no file", "", sound::DosMemory::kConventionalFree, false, "Not a mod"},
        {"short file", good.substr(0, 1000), sound::DosMemory::kConventionalFree, false, "Not a mod"},
        {"too big for DOS", good, good.size() - 1, false, "Out of memory"},
        {"already playing", good, sound::DosMemory::kConventionalFree, true, "Already playing"},
        {"plays", good, sound::DosMemory::kConventionalFree, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleRig rig(c.dosMemory);
        if (!c.bytes.empty()) rig.tm.WriteFile(kModuleName, c.bytes);
        if (c.playingAlready) {
            ASSERT_EQ(rig.Start(), pc::ModuleKit::kPlaying);
        }
        StartConsole();
        ClearScreen();
        PlaceCursor(30, 12);
        // Leaves the cursor at column 31, so the message must begin there and not at the line's
        // start.
        ConsoleWrite(std::string_view("Y"));
        PlayModule(ShortString(kModuleName));

        const std::string message = c.message;
        // The padding proves that nothing follows the message: "Not a mod" is 9 characters and 11
        // spaces. Messages must not exceed 20 characters, or the unsigned subtraction wraps.
        EXPECT_EQ(rig.tm.Text(31, 12, 20), message + std::string(20 - message.size(), ' '));
        EXPECT_EQ(rig.tm.CursorColumn(), message.empty() ? 31 : 1);
        EXPECT_EQ(rig.tm.CursorRow(), message.empty() ? 12 : 13);
        EXPECT_EQ(rig.driver->playing(), message.empty() || c.playingAlready);

        StopModule();
        EXPECT_FALSE(rig.driver->playing());
        StopModule();  // nothing plays: nothing happens, nothing is written
        EXPECT_EQ(rig.tm.CursorRow(), message.empty() ? 12 : 13);
    }
}

TEST(ModuleMusic, EndingTheProcessStopsTheMusic) {
    ModuleRig rig;
    rig.tm.WriteFile(kModuleName, Playable().Bytes());
    EXPECT_EQ(rig.tm.Run([] {
        PlayModule(ShortString(kModuleName));
        // StopModule is not called, so ending the program must itself stop the driver and close
        // the output.
        EndProgram(0);
    }), 0);
    EXPECT_FALSE(rig.driver->playing());
    EXPECT_FALSE(rig.output->isOpen);
}
