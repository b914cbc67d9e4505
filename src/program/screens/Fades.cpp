/*
 * Fades the display by rewriting 64 DAC entries from one saved palette, scaled by a level.
 * SavePalette has to run before the first fade, because the array starts as zeros and would give
 * black at every level. A fade waits after each of its 64 levels, so a step of 3 ms takes at least
 * 192 ms.
 */
#include "program/screens/Fades.h"

#include "program/console/Dac.h"
#include "program/console/Runtime.h"
#include "program/console/Waits.h"

SavedColour SavedPalette[64];

namespace {
ZeroAtStart zeroPalette(SavedPalette, sizeof SavedPalette);

constexpr std::uint8_t kFullLevel = 63;

// floor(level * c / 63), in 16 bits: at most 63 * 63 = 3969.
std::uint8_t Scale(std::uint8_t level, std::uint8_t component) {
    const auto product = static_cast<std::uint16_t>(std::uint16_t{level} * std::uint16_t{component});
    // Level 32 with component 42 gives 1344 / 63 = 21; level 63 gives the component back
    // unchanged.
    return static_cast<std::uint8_t>(product / kFullLevel);
}
}  // namespace

void SavePalette() {
    for (std::uint8_t i = 0; i < 64; ++i)
        GetDacEntry(i, SavedPalette[i].red, SavedPalette[i].green, SavedPalette[i].blue);
}

void SetPaletteLevel(std::uint8_t level) {
    for (std::uint8_t i = 0; i < 64; ++i) {
        const SavedColour& c = SavedPalette[i];
        // Each entry is addressed by its own index write; nothing leans on the DAC's
        // auto-increment.
        SetDacEntry(i, Scale(level, c.red), Scale(level, c.green), Scale(level, c.blue));
    }
}

void FadeOut(std::uint8_t stepWait) {
    // The counter is signed so that it can reach -1 and end the loop; an unsigned byte would wrap
    // to 255.
    for (int level = kFullLevel; level >= 0; --level) {
        SetPaletteLevel(static_cast<std::uint8_t>(level));
        WaitMilliseconds(stepWait);
    }
}

void FadeIn(std::uint8_t stepWait) {
    for (int level = 0; level <= kFullLevel; ++level) {
        SetPaletteLevel(static_cast<std::uint8_t>(level));
        WaitMilliseconds(stepWait);
    }
}
