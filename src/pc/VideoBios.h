// The video BIOS (interrupt 10h) as the program uses it, over the text buffer:
//   00h set mode, 0Fh get mode         -- modes 0-3 and 7 are text; mode 3 is 80 x 25 colour
//   01h set cursor shape (CH start, CL end scan line; a start past the cell's last line or
//       past the end line, or bit 5 of CH, hides it)
//   02h/03h set/get cursor position (page 0)
//   06h scroll a window up, the new rows blank in the given attribute
//   08h read the character and attribute at the cursor
//   0Eh teletype output -- used only for its bell (07h)
#pragma once

#include <cstdint>
#include <optional>

#include "pc/TextBuffer.h"

namespace pc {

class Platform;

struct CursorShape {
    std::uint8_t start = 6, end = 7;  // CGA-compatible scan lines of the 8-line cell
    friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

// The first and last scan line (0-15) the cursor fills in the VGA's 16-line cell.
struct CursorLines {
    int first, last;
    friend bool operator==(const CursorLines&, const CursorLines&) = default;
};

// What the VGA BIOS programs the CRTC with for a shape given in the CGA's 8-line terms (its
// cursor emulation), or nothing when the CRTC shows no cursor. The one rule of the cursor's
// visibility and size: every presenter reads it.
std::optional<CursorLines> CursorScanLines(const CursorShape& shape);

class VideoBios {
public:
    VideoBios(TextBuffer& text, Platform& platform) : text_(text), platform_(platform) {}

    std::uint8_t Mode() const { return mode_; }
    void SetMode(std::uint8_t mode);  // clears the screen to light grey blanks

    CursorShape Shape() const { return shape_; }
    void SetCursorShape(std::uint8_t start, std::uint8_t end);
    bool CursorVisible() const { return CursorScanLines(shape_).has_value(); }

    // Zero-based, like the BIOS's DH/DL.
    int CursorColumn() const { return column_; }
    int CursorRow() const { return row_; }
    void SetCursorPosition(int column, int row);

    void ScrollUp(int lines, std::uint8_t blankAttribute, int top, int left, int bottom, int right);
    std::uint16_t ReadCharAndAttribute() const;
    void Teletype(std::uint8_t ch);

    std::uint64_t Generation() const { return generation_; }

private:
    TextBuffer& text_;
    Platform& platform_;
    std::uint8_t mode_ = 3;
    CursorShape shape_{};
    int column_ = 0, row_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace pc
