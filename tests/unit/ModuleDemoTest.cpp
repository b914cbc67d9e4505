// The demo module the tool writes: the driver takes it, and it is music, not silence.
#include <gtest/gtest.h>

#include <span>

#include "../../tools/demo-module/DemoModule.h"
#include "ModuleTestRig.h"
#include "sound/ModuleFormat.h"

using namespace modfixture;

TEST(ModuleDemo, PassesTheModuleCheckAndPlaysAllFourChannelsWithoutEverFallingSilent) {
    const std::string bytes = demo::ModuleBytes();
    const std::span<const std::uint8_t> module(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(sound::ModuleBytes(module), bytes.size());

    ModuleRig rig;
    rig.tm.WriteFile(kModuleName, bytes);
    ASSERT_EQ(rig.Start(), pc::ModuleKit::kPlaying);
    // Past one whole round of the song (five patterns of 7.68 s) and into the next.
    const auto audio = rig.output->Pull(kFramesPerMs * 1000 * 45);
    const auto peaks = PeaksPerWindow(audio, 500);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(peaks[i], 2000);
        EXPECT_LT(peaks[i], 32767);  // loud, but not clipping
    }
}
