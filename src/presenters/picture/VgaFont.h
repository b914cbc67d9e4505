// The VGA's character generator for the 8 x 16 cell of mode 3: 256 glyphs in code page 437
// order, one byte per scan line, the leftmost dot in bit 7.
#pragma once

#include <cstdint>

namespace presenters::picture {

inline constexpr int kGlyphHeight = 16;

extern const std::uint8_t kVgaFont[256][kGlyphHeight];

}  // namespace presenters::picture
