#include "presenters/picture/TextModePicture.h"

#include <cmath>

#include "presenters/picture/VgaFont.h"

namespace pc::vga {

namespace {

constexpr int kLastScanLine = kCellHeight - 1;

bool IsLineGraphics(std::uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

void PutPixel(std::uint8_t* p, const Rgb& c) {
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 0xFF;
}

}  // namespace

Rgb WidenDacColour(const DacColour& colour) {
    return Rgb{WidenDacLevel(colour.red), WidenDacLevel(colour.green), WidenDacLevel(colour.blue)};
}

std::optional<CursorLines> CursorScanLines(const CursorShape& shape) {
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
    // The CRTC shows no cursor whose start is past its end or past the cell.
    if (lines.first > lines.last || lines.first > kLastScanLine) return std::nullopt;
    if (lines.last > kLastScanLine) lines.last = kLastScanLine;
    return lines;
}

BlinkPhase BlinkPhaseAt(double seconds) {
    const auto frame = static_cast<long long>(std::floor(seconds * kRefreshHz));
    return BlinkPhase{frame % kCursorBlinkFrames < kCursorBlinkFrames / 2,
                      frame % kCharacterBlinkFrames < kCharacterBlinkFrames / 2};
}

bool PictureBlinks(const TextBuffer& text, const VideoBios& video) {
    if (video.CursorVisible() && CursorScanLines(video.Shape())) return true;
    const auto& bytes = text.Bytes();
    for (std::size_t i = 1; i < bytes.size(); i += 2) {
        if (bytes[i] & 0x80) return true;
    }
    return false;
}

void DrawTextMode(const TextBuffer& text, const VgaDac& dac, const VideoBios& video,
                  BlinkPhase phase, std::uint8_t* rgba) {
    Rgb palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = WidenDacColour(dac.TextColour(i));

    std::optional<CursorLines> cursor;
    if (phase.cursorOn && video.CursorVisible()) cursor = CursorScanLines(video.Shape());

    constexpr std::size_t kRowBytes = std::size_t{kWidth} * 4;
    for (int row = 0; row < TextBuffer::kRows; ++row) {
        for (int column = 0; column < TextBuffer::kColumns; ++column) {
            const std::uint8_t ch = text.Char(column, row);
            const std::uint8_t attribute = text.Attribute(column, row);
            const Rgb& background = palette[(attribute >> 4) & 7];
            const bool hidden = (attribute & 0x80) && !phase.charactersOn;
            const Rgb& foreground = hidden ? background : palette[attribute & 15];
            const bool cursorHere =
                cursor && column == video.CursorColumn() && row == video.CursorRow();
            std::uint8_t* cell = rgba + std::size_t(row) * kCellHeight * kRowBytes +
                                 std::size_t(column) * kCellWidth * 4;
            for (int line = 0; line < kCellHeight; ++line) {
                int dots = kVgaFont[ch][line];
                if (hidden) dots = 0;
                // The cursor is put into the glyph's dots, so the ninth column follows the
                // same rule for it as for the glyph.
                if (cursorHere && line >= cursor->first && line <= cursor->last) dots = 0xFF;
                std::uint8_t* p = cell + std::size_t(line) * kRowBytes;
                for (int x = 0; x < 8; ++x, p += 4) PutPixel(p, (dots & (0x80 >> x)) ? foreground : background);
                PutPixel(p, IsLineGraphics(ch) && (dots & 1) ? foreground : background);
            }
        }
    }
}

}  // namespace pc::vga
