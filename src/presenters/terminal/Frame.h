// A frame: what a VGA would put on the glass at one refresh, as colours a terminal can be
// told -- the text buffer through the attribute controller and the DAC, and the cursor.
#pragma once

#include <array>
#include <cstdint>

#include "pc/VgaDac.h"

namespace presenters::terminal {

struct FrameCell {
    std::uint8_t ch = ' ';  // CP437
    pc::Rgb fg, bg;
    bool blink = false;
    std::uint8_t fgColour = 7, bgColour = 0;  // the attribute's colour numbers, 0-15 and 0-7
    friend bool operator==(const FrameCell&, const FrameCell&) = default;
};

struct Frame {
    static constexpr int kColumns = 80, kRows = 25;
    std::array<FrameCell, kColumns * kRows> cells{};
    int cursorColumn = 0, cursorRow = 0;  // zero-based
    bool cursorVisible = true;
    // The 16 text colours as the DAC shows them now.
    std::array<pc::Rgb, 16> palette{};
    friend bool operator==(const Frame&, const Frame&) = default;
};

}  // namespace presenters::terminal
