// The eight full-screen pictures, as the colour text buffer holds them: 2000 cells row by
// row, each a character byte then an attribute byte.
#pragma once

#include <cstdint>

struct ScreenImage {
    std::uint8_t bytes[4000];
};

// In catalogue order; built from the XBin files in images/.
extern const ScreenImage ScreenImages[8];

inline const ScreenImage& MusicPromptScreen = ScreenImages[0];
inline const ScreenImage& IntroScreen = ScreenImages[1];
inline const ScreenImage& MenuScreen = ScreenImages[2];
inline const ScreenImage& MemberFormScreen = ScreenImages[3];
inline const ScreenImage& SiteFormScreen = ScreenImages[4];
inline const ScreenImage& RequestFormScreen = ScreenImages[5];
inline const ScreenImage& ClosingScreen = ScreenImages[6];
inline const ScreenImage& InfoScreen = ScreenImages[7];
