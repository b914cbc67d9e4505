#include "pc/terminal/FrameWriter.h"
#include <cstdio>
#include "pc/Cp437.h"
// Placeholder: the real writer replaces this.
namespace pc::terminal {
int Nearest256(Rgb) { return 0; }
int Nearest16(Rgb) { return 0; }
void FrameWriter::Render(const Frame& next, std::string& out) {
    if (known_ && next == shown_) return;
    char buf[64];
    out += "\x1b[?7l\x1b[H";
    for (int r = 0; r < Frame::kRows; ++r) {
        std::snprintf(buf, sizeof buf, "\x1b[%d;1H", r + 1);
        out += buf;
        for (int c = 0; c < Frame::kColumns; ++c) {
            const FrameCell& cell = next.cells[r * 80 + c];
            std::snprintf(buf, sizeof buf, "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm", cell.fg.r, cell.fg.g, cell.fg.b, cell.bg.r, cell.bg.g, cell.bg.b);
            out += buf;
            char32_t cp = Cp437ToUnicode(cell.ch);
            AppendUtf8(out, cp == 0 ? U' ' : cp);
        }
    }
    std::snprintf(buf, sizeof buf, "\x1b[0m\x1b[%d;%dH\x1b[?25%c\x1b[?7h", next.cursorRow + 1, next.cursorColumn + 1, next.cursorVisible ? 'h' : 'l');
    out += buf;
    shown_ = next;
    known_ = true;
}
}  // namespace pc::terminal
