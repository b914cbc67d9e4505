#include "pc/terminal/FrameWriter.h"

#include <charconv>
#include <cstdlib>

#include "pc/Cp437.h"

namespace pc::terminal {

namespace {

// The six levels of each channel in xterm's 6 x 6 x 6 colour cube (16-231), and its grey
// ramp 232-255 of 8, 18, ..., 238.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The 16 colours Nearest16 measures against: the VGA's own, in SGR order. The terminals
// that have 16 colours only -- the Linux console, bulletin-board clients -- show these, so
// an unfaded PC colour lands on its own SGR colour (light grey on 37, brown on 33).
constexpr Rgb kVga16[16] = {
    {0, 0, 0},       {170, 0, 0},     {0, 170, 0},     {170, 85, 0},
    {0, 0, 170},     {170, 0, 170},   {0, 170, 170},   {170, 170, 170},
    {85, 85, 85},    {255, 85, 85},   {85, 255, 85},   {255, 255, 85},
    {85, 85, 255},   {255, 85, 255},  {85, 255, 255},  {255, 255, 255},
};

// What a CP437 terminal is sent for a cell holding a control code, which it would act on
// rather than draw: a printable glyph of a like shape, or the small square where none is
// close. 00h is the blank it shows on a PC.
constexpr std::uint8_t kControlStandIns[32] = {
    0x20, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xF9,  // blank, faces and suits, bullet
    0xDB, 'o',  0xDB, 0xFE, 0xFE, 0xFE, 0xFE, '*',   // inverse bullet, circle, ..., sun
    '>',  '<',  0xB3, '!',  0xFE, 0xFE, 0xDC, 0xB3,  // triangles, arrows, double bang, bar
    '^',  'v',  '>',  '<',  0xC0, 0xC4, '^',  'v',   // arrows, right angle, triangles
};
constexpr std::uint8_t kHouseStandIn = 0xFE;  // for 7Fh
// 0FFh draws as a blank; sent raw it would be telnet's IAC and start a command.
constexpr std::uint8_t kNoBreakSpaceStandIn = 0x20;

int SquaredDistance(Rgb a, int r, int g, int b) {
    return (a.r - r) * (a.r - r) + (a.g - g) * (a.g - g) + (a.b - b) * (a.b - b);
}

int NearestCubeLevel(int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        if (std::abs(v - kCubeLevels[i]) < std::abs(v - kCubeLevels[best])) best = i;
    }
    return best;
}

void Append(std::string& out, const char* text) { out.append(text); }

char* PutNumber(char* p, int v) { return std::to_chars(p, p + 8, v).ptr; }

void AppendCursorPosition(std::string& out, int row, int column) {
    // 1-based; the terminal's defaults of 1 leave out what they can.
    char buffer[16];
    char* p = buffer;
    *p++ = '\x1b';
    *p++ = '[';
    if (row != 1 || column != 1) p = PutNumber(p, row);
    if (column != 1) {
        *p++ = ';';
        p = PutNumber(p, column);
    }
    *p++ = 'H';
    out.append(buffer, static_cast<std::size_t>(p - buffer));
}

std::size_t CursorForwardLength(int columns) { return columns == 1 ? 3 : columns < 10 ? 4 : 5; }

void AppendCursorForward(std::string& out, int columns) {
    char buffer[8];
    char* p = buffer;
    *p++ = '\x1b';
    *p++ = '[';
    if (columns != 1) p = PutNumber(p, columns);
    *p++ = 'C';
    out.append(buffer, static_cast<std::size_t>(p - buffer));
}

std::size_t Utf8Length(std::uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3; }

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

}  // namespace

int Nearest256(Rgb c) {
    const int ri = NearestCubeLevel(c.r), gi = NearestCubeLevel(c.g), bi = NearestCubeLevel(c.b);
    const int cubeDistance = SquaredDistance(c, kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]);
    int bestGrey = 0;
    int greyDistance = SquaredDistance(c, 8, 8, 8);
    for (int i = 1; i < 24; ++i) {
        const int level = 8 + 10 * i;
        const int d = SquaredDistance(c, level, level, level);
        if (d < greyDistance) {
            greyDistance = d;
            bestGrey = i;
        }
    }
    // On a tie the cube wins: its entries are the ones every 256-colour terminal agrees on.
    if (greyDistance < cubeDistance) return 232 + bestGrey;
    return 16 + 36 * ri + 6 * gi + bi;
}

int Nearest16(Rgb c) {
    int best = 0;
    int bestDistance = SquaredDistance(c, kVga16[0].r, kVga16[0].g, kVga16[0].b);
    for (int i = 1; i < 16; ++i) {
        const int d = SquaredDistance(c, kVga16[i].r, kVga16[i].g, kVga16[i].b);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// The SGR colour (0-7, bright 8-15) that stands where the PC has colour n: the PC counts
// blue, green, red as bits 0, 1, 2; SGR counts red, green, blue.
constexpr std::uint8_t kSgrOfPcColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

std::uint32_t FrameWriter::ColourCode(Rgb c) const {
    switch (traits_.colours) {
    case ColourMode::LinuxPalette: return 0;  // by colour number, see LookOf
    case ColourMode::Colour256: return static_cast<std::uint32_t>(Nearest256(c));
    case ColourMode::Colour16: return static_cast<std::uint32_t>(Nearest16(c));
    case ColourMode::TrueColour: break;
    }
    return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

FrameWriter::CellLook FrameWriter::LookOf(const FrameCell& cell) const {
    CellLook look;
    if (traits_.colours == ColourMode::LinuxPalette) {
        look.fg = kSgrOfPcColour[cell.fgColour & 15];
        look.bg = kSgrOfPcColour[cell.bgColour & 7];
    } else {
        look.fg = ColourCode(cell.fg);
        look.bg = ColourCode(cell.bg);
    }
    look.blink = cell.blink;
    if (traits_.charset == Charset::Utf8) {
        const char32_t cp = Cp437ToUnicode(cell.ch);
        look.glyph = static_cast<std::uint16_t>(cp == 0 ? U' ' : cp);
    } else if (cell.ch < 0x20) {
        look.glyph = kControlStandIns[cell.ch];
    } else if (cell.ch == 0x7F) {
        look.glyph = kHouseStandIn;
    } else if (cell.ch == 0xFF) {
        look.glyph = kNoBreakSpaceStandIn;
    } else {
        look.glyph = cell.ch;
    }
    return look;
}

std::size_t FrameWriter::WriteCell(Pen& pen, const CellLook& look, std::string* out) const {
    // One SGR with only what differs from the cell written before.
    char sgr[64];
    char* p = sgr;
    *p++ = '\x1b';
    *p++ = '[';
    auto separate = [&p, &sgr] {
        if (p != sgr + 2) *p++ = ';';
    };
    auto colour = [this, &p, &separate](std::uint32_t code, int extended, int base, int brightBase) {
        separate();
        if (traits_.colours == ColourMode::Colour16 || traits_.colours == ColourMode::LinuxPalette) {
            const int i = static_cast<int>(code);
            p = PutNumber(p, i < 8 ? base + i : brightBase + i - 8);
        } else if (traits_.colours == ColourMode::Colour256) {
            p = PutNumber(p, extended);
            for (const char* s = ";5;"; *s; ++s) *p++ = *s;
            p = PutNumber(p, static_cast<int>(code));
        } else {
            p = PutNumber(p, extended);
            for (const char* s = ";2;"; *s; ++s) *p++ = *s;
            p = PutNumber(p, static_cast<int>(code >> 16));
            *p++ = ';';
            p = PutNumber(p, static_cast<int>((code >> 8) & 0xFF));
            *p++ = ';';
            p = PutNumber(p, static_cast<int>(code & 0xFF));
        }
    };
    if (look.blink != pen.blink) {
        separate();
        p = PutNumber(p, look.blink ? 5 : 25);
    }
    if (look.fg != pen.fg) colour(look.fg, 38, 30, 90);
    if (look.bg != pen.bg) colour(look.bg, 48, 40, 100);
    std::size_t sgrLength = 0;
    if (p != sgr + 2) {
        *p++ = 'm';
        sgrLength = static_cast<std::size_t>(p - sgr);
    }
    pen.fg = look.fg;
    pen.bg = look.bg;
    pen.blink = look.blink;

    const bool utf8 = traits_.charset == Charset::Utf8;
    if (out != nullptr) {
        out->append(sgr, sgrLength);
        if (utf8) AppendUtf8(*out, look.glyph);
        else *out += static_cast<char>(look.glyph);
    }
    return sgrLength + (utf8 ? Utf8Length(look.glyph) : 1);
}

void FrameWriter::AppendPaletteChanges(const Frame& next, bool full, std::string& out) const {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int colour = 0; colour < 16; ++colour) {
        const Rgb& c = next.palette[static_cast<std::size_t>(colour)];
        if (!full && c == shown_.palette[static_cast<std::size_t>(colour)]) continue;
        // ESC ] P n rr gg bb: console palette entry n (one hex digit), colour in hex.
        const char entry[] = {'\x1b', ']', 'P', kHex[kSgrOfPcColour[colour]],
                              kHex[c.r >> 4], kHex[c.r & 15], kHex[c.g >> 4], kHex[c.g & 15],
                              kHex[c.b >> 4], kHex[c.b & 15]};
        out.append(entry, sizeof entry);
    }
}

void FrameWriter::Render(const Frame& next, std::string& out) {
    if (known_ && next == shown_) return;
    const bool full = !known_;
    const std::size_t start = out.size();

    if (traits_.synchronizedOutput) Append(out, "\x1b[?2026h");
    if (full) Append(out, "\x1b[0m");
    const std::size_t beforePalette = out.size();
    if (traits_.colours == ColourMode::LinuxPalette) AppendPaletteChanges(next, full, out);
    const std::size_t paletteEnd = out.size();
    const bool paletteChanged = paletteEnd != beforePalette;
    // With autowrap off a glyph in the last column stays there: the cell at row 25, column 80
    // can be painted without the screen scrolling. The cursor is moved explicitly after any
    // glyph in the last column, so nothing is ever printed past it.
    Append(out, "\x1b[?7l");

    Pen pen;  // the previous frame ended with SGR 0
    bool painted = false;
    int cursorRow = -1, cursorColumn = -1;  // where the terminal's cursor is; -1 unknown

    for (int row = 0; row < Frame::kRows; ++row) {
        CellLook looks[Frame::kColumns];
        bool changed[Frame::kColumns];
        for (int column = 0; column < Frame::kColumns; ++column) {
            const int i = row * Frame::kColumns + column;
            looks[column] = LookOf(next.cells[static_cast<std::size_t>(i)]);
            changed[column] = full || looks[column] != shownLooks_[static_cast<std::size_t>(i)];
        }
        for (int column = 0; column < Frame::kColumns; ++column) {
            if (!changed[column]) continue;
            const int gap = cursorRow == row ? column - cursorColumn : -1;
            if (gap > 0) {
                // Skip the unchanged cells, or write them again when that is shorter.
                const std::size_t move = CursorForwardLength(gap);
                bool rewrite = false;
                if (static_cast<std::size_t>(gap) < move) {
                    Pen viaRewrite = pen, viaMove = pen;
                    std::size_t rewriteLength = 0;
                    for (int c = cursorColumn; c <= column; ++c) rewriteLength += WriteCell(viaRewrite, looks[c], nullptr);
                    rewrite = rewriteLength < move + WriteCell(viaMove, looks[column], nullptr);
                }
                if (rewrite) {
                    for (int c = cursorColumn; c < column; ++c) WriteCell(pen, looks[c], &out);
                } else {
                    AppendCursorForward(out, gap);
                }
            } else if (gap != 0) {
                AppendCursorPosition(out, row + 1, column + 1);
            }
            WriteCell(pen, looks[column], &out);
            painted = true;
            shownLooks_[static_cast<std::size_t>(row * Frame::kColumns + column)] = looks[column];
            cursorRow = row;
            cursorColumn = column + 1;
            if (cursorColumn == Frame::kColumns) cursorRow = -1;  // it stays on the last column
        }
    }

    const bool visibilityChanged = full || next.cursorVisible != shown_.cursorVisible;
    const int wantRow = Clamp(next.cursorRow, 0, Frame::kRows - 1);
    const int wantColumn = Clamp(next.cursorColumn, 0, Frame::kColumns - 1);
    const bool cursorMoved =
        full || wantRow != Clamp(shown_.cursorRow, 0, Frame::kRows - 1) ||
        wantColumn != Clamp(shown_.cursorColumn, 0, Frame::kColumns - 1);
    shown_ = next;
    known_ = true;
    if (!painted && !visibilityChanged && !cursorMoved) {
        if (!paletteChanged) {
            out.resize(start);
            return;
        }
        // Only the colours moved, as in every step of a fade: the palette says it all.
        out.resize(paletteEnd);
        if (traits_.synchronizedOutput) Append(out, "\x1b[?2026l");
        return;
    }

    if (painted) Append(out, "\x1b[0m");
    Append(out, "\x1b[?7h");
    if (painted || cursorMoved) {
        if (cursorRow != wantRow || cursorColumn != wantColumn) AppendCursorPosition(out, wantRow + 1, wantColumn + 1);
    }
    if (visibilityChanged) Append(out, next.cursorVisible ? "\x1b[?25h" : "\x1b[?25l");
    if (traits_.synchronizedOutput) Append(out, "\x1b[?2026l");
}

}  // namespace pc::terminal
