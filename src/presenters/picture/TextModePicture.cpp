/*
 * Renders text mode by comparing what each cell should look like now with what it looked like when
 * the pixels were last drawn. StateOf copies the machine's state, LookOf reduces one cell of such
 * a copy to the values its dots depend on, and DrawCell paints that look. DrawTextModeChanges runs
 * these over the screen and keeps the new copy for the next frame, so the caller must pass the
 * same pixels and the same DrawnPicture together. A full draw is the same pass with nothing
 * recorded, and CursorMarkOf uses the same looks to place the cursor.
 */
#include "presenters/picture/TextModePicture.h"

#include <array>
#include <optional>

#include "presenters/picture/VgaFont.h"

namespace presenters::picture {

namespace {

bool IsLineGraphics(std::uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

void PutPixel(std::uint8_t* p, const pc::Rgb& c) {
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = 0xFF;
}

}  // namespace

// A shown cursor settles it at once; otherwise the attribute bytes, at the odd offsets, are
// searched for a blinking cell.
bool PictureBlinks(const pc::TextBuffer& text, const pc::VideoBios& video) {
    if (video.CursorVisible()) return true;
    const auto& bytes = text.Bytes();
    for (std::size_t i = 1; i < bytes.size(); i += 2) {
        if (pc::ReadAttribute(bytes[i]).blinks) return true;
    }
    return false;
}

namespace {

// Everything one cell's 144 dots depend on.
struct CellLook {
    // Equality of these fields decides whether a cell is redrawn, so anything new that affects its
    // dots must be added here. Colours are held as RGB rather than as numbers, so a palette change
    // redraws just the cells that use a changed colour.
    std::uint8_t ch = 0;
    pc::Rgb foreground, background;
    std::optional<pc::CursorLines> cursor;
    friend bool operator==(const CellLook&, const CellLook&) = default;
};

// Does no range check: column and row must lie on the screen, as they index the cells directly.
CellLook LookOf(const DrawnPicture& state, int column, int row) {
    const std::size_t at = (std::size_t(row) * pc::TextBuffer::kColumns + std::size_t(column)) * 2;
    const pc::TextAttribute attribute = pc::ReadAttribute(state.cells[at + 1]);
    CellLook look;
    look.ch = state.cells[at];
    look.background = state.colours[static_cast<std::size_t>(attribute.background)];
    look.foreground = state.colours[static_cast<std::size_t>(attribute.foreground)];
    if (attribute.blinks && !state.charactersOn) {
        look.ch = 0;  // a blank glyph: the character's dots are hidden
        // With both colours equal, hidden characters that differ only in foreground compare as the
        // same look and are not redrawn.
        look.foreground = look.background;
    }
    if (column == state.cursorColumn && row == state.cursorRow) look.cursor = state.cursor;
    return look;
}

// The cursor is put into the glyph's dots, so the ninth column follows the same rule for it
// as for the glyph: lit beside a lit eighth dot of a line-drawing character only.
constexpr int kCursorDots = 0xFF;
int CursorWidth(std::uint8_t ch) { return IsLineGraphics(ch) ? kCellWidth : kCellWidth - 1; }

void DrawCell(const CellLook& look, std::uint8_t* cell) {
    constexpr std::size_t kRowBytes = std::size_t{kWidth} * 4;
    for (int line = 0; line < kCellHeight; ++line) {
        int dots = kVgaFont[look.ch][line];
        // Replacing the dots before either loop of pixels is written lets the ninth column below
        // see the cursor as well.
        if (look.cursor && line >= look.cursor->first && line <= look.cursor->last) dots = kCursorDots;
        std::uint8_t* p = cell + std::size_t(line) * kRowBytes;
        for (int x = 0; x < 8; ++x, p += 4) PutPixel(p, (dots & (0x80 >> x)) ? look.foreground : look.background);
        PutPixel(p, IsLineGraphics(look.ch) && (dots & 1) ? look.foreground : look.background);
    }
}

DrawnPicture StateOf(const pc::TextBuffer& text, const pc::VgaDac& dac, const pc::VideoBios& video, pc::BlinkPhase phase) {
    DrawnPicture state;
    state.drawn = true;
    state.cells = text.Bytes();
    state.colours = dac.TextPalette();
    state.charactersOn = phase.charactersOn;
    // Leaving the cursor empty in its off phase makes the cell under it differ from the on phase,
    // which is what gets it redrawn.
    if (phase.cursorOn) state.cursor = pc::CursorScanLines(video.Shape());
    state.cursorColumn = video.CursorColumn();
    state.cursorRow = video.CursorRow();
    return state;
}

}  // namespace

std::optional<CursorMark> CursorMarkOf(const pc::TextBuffer& text, const pc::VgaDac& dac, const pc::VideoBios& video,
                                       pc::BlinkPhase phase) {
    const int column = video.CursorColumn(), row = video.CursorRow();
    // Must come before LookOf, which would read another row's cell, or past the buffer, for a
    // cursor off the screen.
    if (column < 0 || column >= pc::TextBuffer::kColumns || row < 0 || row >= pc::TextBuffer::kRows) return std::nullopt;
    const CellLook look = LookOf(StateOf(text, dac, video, phase), column, row);
    if (!look.cursor) return std::nullopt;
    const PictureArea area{column * kCellWidth, row * kCellHeight + look.cursor->first, CursorWidth(look.ch),
                           look.cursor->last - look.cursor->first + 1};
    return CursorMark{area, look.foreground};
}

PictureChanges DrawTextModeChanges(const pc::TextBuffer& text, const pc::VgaDac& dac, const pc::VideoBios& video,
                                   pc::BlinkPhase phase, DrawnPicture& drawn, std::uint8_t* rgba) {
    const DrawnPicture now = StateOf(text, dac, video, phase);
    PictureChanges changes;
    for (int row = 0; row < pc::TextBuffer::kRows; ++row) {
        int first = -1, last = -1;
        for (int column = 0; column < pc::TextBuffer::kColumns; ++column) {
            const CellLook look = LookOf(now, column, row);
            if (drawn.drawn && look == LookOf(drawn, column, row)) continue;
            // The offset is that of the cell's top left dot: row 1, column 2 is (16 * 720 + 18) *
            // 4 = 46152 bytes in.
            DrawCell(look, rgba + (std::size_t(row) * kCellHeight * kWidth + std::size_t(column) * kCellWidth) * 4);
            if (first < 0) first = column;
            last = column;
        }
        if (first < 0) continue;
        const PictureArea area{first * kCellWidth, row * kCellHeight, (last - first + 1) * kCellWidth, kCellHeight};
        PictureArea* previous = changes.count ? &changes.areas[std::size_t(changes.count) - 1] : nullptr;
        // Rows join only when they touch and span the same columns: columns 10 to 19 changed in
        // rows 3 and 4 become one area at x 90, y 48, 90 wide and 32 high. A row adds at most one
        // area, so the array of kRows cannot overflow.
        if (previous && previous->x == area.x && previous->width == area.width &&
            previous->y + previous->height == area.y) {
            previous->height += kCellHeight;
        } else {
            changes.areas[std::size_t(changes.count++)] = area;
        }
    }
    // Recorded last, since every comparison in the loop needs the old state.
    drawn = now;
    return changes;
}

void DrawTextMode(const pc::TextBuffer& text, const pc::VgaDac& dac, const pc::VideoBios& video,
                  pc::BlinkPhase phase, std::uint8_t* rgba) {
    DrawnPicture none;
    DrawTextModeChanges(text, dac, video, phase, none, rgba);
}

}  // namespace presenters::picture
