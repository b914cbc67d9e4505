#include "presenters/terminal/FrameSource.h"

namespace pc::terminal {

Rgb WidenDacColour(const DacColour& c) {
    auto widen = [](std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
    return {widen(c.red), widen(c.green), widen(c.blue)};
}

bool FrameSource::Changed() const { return machine_.DisplayGeneration() != seen_; }

void FrameSource::Take(Frame& frame) {
    seen_ = machine_.DisplayGeneration();
    const TextBuffer& text = machine_.text;
    for (int i = 0; i < 16; ++i) frame.palette[static_cast<std::size_t>(i)] = WidenDacColour(machine_.dac.TextColour(i));
    for (int r = 0; r < Frame::kRows; ++r) {
        for (int c = 0; c < Frame::kColumns; ++c) {
            // Bits 0-3 foreground, 4-6 background, 7 blink: the attribute controller's
            // blink-enabled reading, the BIOS default in mode 3.
            const std::uint8_t attribute = text.Attribute(c, r);
            FrameCell& cell = frame.cells[static_cast<std::size_t>(r * Frame::kColumns + c)];
            cell.ch = text.Char(c, r);
            cell.fgColour = attribute & 15;
            cell.bgColour = (attribute >> 4) & 7;
            cell.fg = frame.palette[cell.fgColour];
            cell.bg = frame.palette[cell.bgColour];
            cell.blink = (attribute & 0x80) != 0;
        }
    }
    frame.cursorColumn = machine_.video.CursorColumn();
    frame.cursorRow = machine_.video.CursorRow();
    frame.cursorVisible = machine_.video.CursorVisible();
}

}  // namespace pc::terminal
