// Palette fades: the screen darkens to black and brightens again through the VGA DAC, never
// through the screen contents. Every step writes `SavedPalette`, scaled to a level from 0
// (black) to 63 (as saved), into DAC entries 0 to 63.
#pragma once

#include <cstdint>

struct SavedColour {
    std::uint8_t red, green, blue;
};

// DAC entries 0-63 as captured by the one `SavePalette` of the run.
extern SavedColour SavedPalette[64];

void SavePalette();
void SetPaletteLevel(std::uint8_t level);
void FadeOut(std::uint8_t stepWait);
void FadeIn(std::uint8_t stepWait);
