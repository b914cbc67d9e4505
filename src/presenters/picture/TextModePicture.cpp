#include "presenters/picture/TextModePicture.h"

#include <array>
#include <optional>

#include "presenters/picture/VgaFont.h"

namespace pc::vga {

namespace {

bool IsLineGraphics(std::uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

void PutPixel(std::uint8_t* p, const Rgb& c) {
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 0xFF;
}

}  // namespace

bool PictureBlinks(const TextBuffer& text, const VideoBios& video) {
    if (video.CursorVisible()) return true;
    const auto& bytes = text.Bytes();
    for (std::size_t i = 1; i < bytes.size(); i += 2) {
        if (bytes[i] & 0x80) return true;
    }
    return false;
}

void DrawTextMode(const TextBuffer& text, const VgaDac& dac, const VideoBios& video,
                  BlinkPhase phase, std::uint8_t* rgba) {
    const std::array<Rgb, 16> palette = dac.TextPalette();

    std::optional<CursorLines> cursor;
    if (phase.cursorOn) cursor = CursorScanLines(video.Shape());

    constexpr std::size_t kRowBytes = std::size_t{kWidth} * 4;
    for (int row = 0; row < TextBuffer::kRows; ++row) {
        for (int column = 0; column < TextBuffer::kColumns; ++column) {
            const std::uint8_t ch = text.Char(column, row);
            const TextAttribute attribute = ReadAttribute(text.Attribute(column, row));
            const Rgb& background = palette[static_cast<std::size_t>(attribute.background)];
            const bool hidden = attribute.blinks && !phase.charactersOn;
            const Rgb& foreground = hidden ? background : palette[static_cast<std::size_t>(attribute.foreground)];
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
