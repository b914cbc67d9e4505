#include "pc/VideoBios.h"

#include "pc/Platform.h"

namespace pc {

void VideoBios::SetMode(std::uint8_t mode) {
    mode_ = mode;
    text_.BeginBatch();
    for (int r = 0; r < TextBuffer::kRows; ++r)
        for (int c = 0; c < TextBuffer::kColumns; ++c) text_.Put(c, r, ' ', 0x07);
    text_.EndBatch();
    column_ = row_ = 0;
    shape_ = CursorShape{};
    ++generation_;
}

void VideoBios::SetCursorShape(std::uint8_t start, std::uint8_t end) {
    shape_ = CursorShape{start, end};
    ++generation_;
}

std::optional<CursorLines> CursorScanLines(const CursorShape& shape) {
    constexpr int kCellHeight = 16;
    constexpr int kLastScanLine = kCellHeight - 1;
    // Bit 5 of the start register is the CRTC's cursor-off bit.
    if (shape.start & 0x20) return std::nullopt;
    const int start = shape.start & 0x1F;
    const int end = shape.end & 0x1F;
    CursorLines lines{start, end};
    if (start < 8 && end < 8) {
        // The BIOS's emulation of the CGA's 8-line cursor: a cursor in the top four lines
        // stays where it is, a tall one becomes a block down to the cell's foot, a short one
        // sits as many lines above the foot's underline as it had.
        if (end < start || end <= 3) lines = {start, end};
        else if (start + 2 < end) lines = {start > 2 ? kCellHeight / 2 : start, kLastScanLine};
        else lines = {start - end + kLastScanLine - 1, kLastScanLine - 1};
    }
    // The VGA's CRTC draws no cursor whose start line is past its end line (the EGA split
    // it into two bands; the VGA shows nothing) or past the cell's last line.
    if (lines.first > lines.last || lines.first > kLastScanLine) return std::nullopt;
    if (lines.last > kLastScanLine) lines.last = kLastScanLine;
    return lines;
}

void VideoBios::SetCursorPosition(int column, int row) {
    column_ = column;
    row_ = row;
    ++generation_;
}

void VideoBios::ScrollUp(int lines, std::uint8_t blankAttribute, int top, int left, int bottom,
                         int right) {
    const int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;  // 0 (or too many) blanks the window
    text_.BeginBatch();
    for (int r = top; r <= bottom; ++r) {
        const int from = r + lines;
        for (int c = left; c <= right; ++c) {
            if (from <= bottom) text_.Put(c, r, text_.Char(c, from), text_.Attribute(c, from));
            else text_.Put(c, r, ' ', blankAttribute);
        }
    }
    text_.EndBatch();
}

std::uint16_t VideoBios::ReadCharAndAttribute() const {
    return static_cast<std::uint16_t>(text_.Attribute(column_, row_) << 8 | text_.Char(column_, row_));
}

void VideoBios::Teletype(std::uint8_t ch) {
    if (ch == 7) platform_.Bell();
}

}  // namespace pc
