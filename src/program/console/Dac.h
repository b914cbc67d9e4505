// The VGA DAC as the program reaches it: straight through its I/O ports, one entry at a
// time, as a DOS program does.
#pragma once

#include <cstdint>

// Index to 3C8h, then red, green and blue to 3C9h.
void SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// Index to 3C7h, then red, green and blue from 3C9h.
void GetDacEntry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
