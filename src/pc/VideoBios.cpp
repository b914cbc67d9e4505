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

bool VideoBios::CursorVisible() const {
    // Bit 5 of the start register turns the cursor off; so does a start line below the
    // last line of the 16-line VGA cell (the BIOS scales the 8-line values it is given).
    return (shape_.start & 0x20) == 0 && (shape_.start & 0x1F) < 16;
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
