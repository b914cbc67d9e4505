// Code page 437, the character ROM of the PC's text modes: each byte is a glyph, the
// control range 00h-1Fh and 7Fh included.
#pragma once

#include <cstdint>

namespace pc {

// The Unicode code point that shows a byte's glyph. 00h maps to 0 (a blank cell); 0FFh is
// the no-break space.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The byte whose glyph is `cp`, or -1 when code page 437 has no such glyph. Control
// characters below U+0020 map to themselves, so typed control keys stay what they are.
int UnicodeToCp437(char32_t cp);

}  // namespace pc
