// Mode 3 as a VGA puts it on the screen: 80 x 25 cells of 9 x 16 dots, 720 x 400 in all.
//
// - Each cell's dots come from the character generator's 8 x 16 glyph; the ninth dot column
//   is the background, except for C0h-DFh, which repeat the eighth so that line-drawing
//   characters join (the attribute controller's line-graphics mode, on in mode 3).
// - Attribute bits 0-3 are the foreground colour, 4-6 the background; bit 7 blinks the
//   character (blink mode, on in mode 3), so backgrounds are colours 0-7 only.
// - A colour number goes through the attribute controller's palette registers to a DAC
//   entry, whose 6-bit levels the DAC turns into the full output range (pc/VgaDac.h).
// - The cursor fills the scan lines of its shape (pc/VideoBios.h) in the foreground colour
//   of the cell under it, and blinks with the characters as the CRTC has them (pc/Blink.h).
//
// Pure: the machine's state in, pixels out, so any window that can show RGBA pixels (a
// browser's canvas, a desktop window) presents the same picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pc/Blink.h"
#include "pc/TextBuffer.h"
#include "pc/VgaDac.h"
#include "pc/VideoBios.h"

namespace presenters::picture {

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
inline constexpr int kWidth = pc::TextBuffer::kColumns * kCellWidth;   // 720
inline constexpr int kHeight = pc::TextBuffer::kRows * kCellHeight;    // 400
inline constexpr std::size_t kPictureBytes = std::size_t{kWidth} * kHeight * 4;

// Whether the picture changes with the blink phase: the cursor is shown, or a cell blinks.
bool PictureBlinks(const pc::TextBuffer& text, const pc::VideoBios& video);

// Draws the whole picture: kWidth x kHeight pixels of red, green, blue and an opaque alpha
// byte, row by row, into `rgba` (kPictureBytes).
void DrawTextMode(const pc::TextBuffer& text, const pc::VgaDac& dac, const pc::VideoBios& video,
                  pc::BlinkPhase phase, std::uint8_t* rgba);

// What a picture in memory was drawn from, so that the next frame redraws only the cells
// that look different: a blinking cursor costs one cell, not 288,000 pixels. Starts empty,
// which makes the first frame a whole one; emptied again whenever the pixels are lost.
struct DrawnPicture {
    bool drawn = false;
    std::array<std::uint8_t, pc::TextBuffer::kBytes> cells{};
    std::array<pc::Rgb, 16> colours{};
    bool charactersOn = true;
    std::optional<pc::CursorLines> cursor;  // as shown: none when hidden or in its off phase
    int cursorColumn = 0, cursorRow = 0;
};

// A rectangle of the picture, in dots.
struct PictureArea {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PictureArea&, const PictureArea&) = default;
};

// The areas a frame redrew: for each run of text rows that changed alike, the columns from
// its first changed cell to its last. None when the frame looks as the last one did.
struct PictureChanges {
    int count = 0;
    std::array<PictureArea, pc::TextBuffer::kRows> areas{};
};

// The cursor on its own, for a presenter that lays it over a picture drawn in the cursor's
// off phase, so that its blink touches nothing else: the dots it covers there, all of them
// in its colour. None while it is hidden, off the screen or in its off phase.
struct CursorMark {
    PictureArea area;
    pc::Rgb colour;
    friend bool operator==(const CursorMark&, const CursorMark&) = default;
};
std::optional<CursorMark> CursorMarkOf(const pc::TextBuffer& text, const pc::VgaDac& dac, const pc::VideoBios& video,
                                       pc::BlinkPhase phase);

// Brings `rgba`, holding the picture `drawn` describes, up to the machine's state, drawing
// only the cells whose look changed, and records the new state in `drawn`.
PictureChanges DrawTextModeChanges(const pc::TextBuffer& text, const pc::VgaDac& dac, const pc::VideoBios& video,
                                   pc::BlinkPhase phase, DrawnPicture& drawn, std::uint8_t* rgba);

}  // namespace presenters::picture
