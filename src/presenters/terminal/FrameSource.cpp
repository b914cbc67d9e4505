/*
 * Copies the machine's display into a caller's Frame and notes the generation copied, so that
 * Changed is one comparison without reading any cell.
 */
#include "presenters/terminal/FrameSource.h"

namespace presenters::terminal {

bool FrameSource::Changed() const { return machine_.DisplayGeneration() != seen_; }

void FrameSource::Take(Frame& frame) {
    seen_ = machine_.DisplayGeneration();
    const pc::TextBuffer& text = machine_.text;
    // Filled before the loop, which looks the cells' colours up in it.
    frame.palette = machine_.dac.TextPalette();
    for (int r = 0; r < Frame::kRows; ++r) {
        for (int c = 0; c < Frame::kColumns; ++c) {
            const pc::TextAttribute attribute = pc::ReadAttribute(text.Attribute(c, r));
            FrameCell& cell = frame.cells[static_cast<std::size_t>(r * Frame::kColumns + c)];
            cell.ch = text.Char(c, r);
            // FrameWriter's palette modes go by these colour numbers, its other modes by the RGB
            // values below.
            cell.fgColour = static_cast<std::uint8_t>(attribute.foreground);
            cell.bgColour = static_cast<std::uint8_t>(attribute.background);
            cell.fg = frame.palette[cell.fgColour];
            cell.bg = frame.palette[cell.bgColour];
            cell.blink = attribute.blinks;
        }
    }
    // Not clamped to the screen here; FrameWriter::Render does that.
    frame.cursorColumn = machine_.video.CursorColumn();
    frame.cursorRow = machine_.video.CursorRow();
    frame.cursorVisible = machine_.video.CursorVisible();
}

}  // namespace presenters::terminal
