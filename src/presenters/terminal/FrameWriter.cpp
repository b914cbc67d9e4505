#include "presenters/terminal/FrameWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <tuple>

#include "pc/Cp437.h"
#include "pc/Utf8.h"
#include "presenters/terminal/Palette.h"

namespace presenters::terminal {

namespace {

// The six levels of each channel in xterm's 6 x 6 x 6 colour cube (16-231), and its grey
// ramp 232-255 of 8, 18, ..., 238.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// The SGR colour (0-7, bright 8-15) that stands where the PC has colour n: the PC counts
// blue, green, red as bits 0, 1, 2; SGR counts red, green, blue.
constexpr std::uint8_t kSgrOfPcColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The 16 colours Nearest16 measures against: the PC's text colours at power-on, through its
// attribute map and DAC, in SGR order. The terminals that have 16 colours only -- the Linux
// console, bulletin-board clients -- show these, so an unfaded PC colour lands on its own SGR
// colour (light grey on 37, brown on 33).
const std::array<pc::Rgb, 16>& Vga16() {
    static const std::array<pc::Rgb, 16> colours = [] {
        const std::array<pc::Rgb, 16> byPc = pc::VgaDac().TextPalette();
        std::array<pc::Rgb, 16> sgr{};
        for (std::size_t i = 0; i < 16; ++i) sgr[kSgrOfPcColour[i]] = byPc[i];
        return sgr;
    }();
    return colours;
}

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
constexpr std::uint8_t kFullBlock = 0xDB;

int SquaredDistance(pc::Rgb a, int r, int g, int b) {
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

// The longest an int is written in decimal: a sign and ten digits.
constexpr std::size_t kMaxNumberLength = 11;

// An escape sequence built in place. Each write is bounded by the buffer's real end, so a
// sequence that would not fit comes out cut short rather than written past it; N is sized
// for the longest sequence each caller can build.
template <std::size_t N>
class Sequence {
public:
    Sequence() { Put("\x1b["); }
    void Put(char c) {
        if (end_ != text_ + N) *end_++ = c;
    }
    void Put(const char* s) {
        while (*s) Put(*s++);
    }
    void PutNumber(int v) { end_ = std::to_chars(end_, text_ + N, v).ptr; }
    // Whether anything has been put after the introducer.
    bool HasParameters() const { return end_ != text_ + 2; }
    std::size_t size() const { return static_cast<std::size_t>(end_ - text_); }
    const char* data() const { return text_; }

private:
    char text_[N];
    char* end_ = text_;
};

void AppendCursorPosition(std::string& out, int row, int column) {
    // 1-based; the terminal's defaults of 1 leave out what they can.
    Sequence<2 + kMaxNumberLength + 1 + kMaxNumberLength + 1> s;
    if (row != 1 || column != 1) s.PutNumber(row);
    if (column != 1) {
        s.Put(';');
        s.PutNumber(column);
    }
    s.Put('H');
    out.append(s.data(), s.size());
}

constexpr char kBeginUpdate[] = "\x1b[?2026h";
constexpr char kEndUpdate[] = "\x1b[?2026l";
constexpr char kResetAttributes[] = "\x1b[0m";
constexpr char kAutowrapOff[] = "\x1b[?7l";
constexpr char kAutowrapOn[] = "\x1b[?7h";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kHideCursor[] = "\x1b[?25l";

std::size_t CursorForwardLength(int columns) { return columns == 1 ? 3 : columns < 10 ? 4 : 5; }

void AppendCursorForward(std::string& out, int columns) {
    Sequence<2 + kMaxNumberLength + 1> s;
    if (columns != 1) s.PutNumber(columns);
    s.Put('C');
    out.append(s.data(), s.size());
}

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

}  // namespace

int Nearest256(pc::Rgb c) {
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

namespace {

int NearestOfVga(pc::Rgb c, int count) {
    const std::array<pc::Rgb, 16>& vga = Vga16();
    int best = 0;
    int bestDistance = SquaredDistance(c, vga[0].r, vga[0].g, vga[0].b);
    for (int i = 1; i < count; ++i) {
        const auto& v = vga[static_cast<std::size_t>(i)];
        const int d = SquaredDistance(c, v.r, v.g, v.b);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

int Nearest16(pc::Rgb c) { return NearestOfVga(c, 16); }
int Nearest8(pc::Rgb c) { return NearestOfVga(c, 8); }

std::uint32_t FrameWriter::ColourCode(pc::Rgb c, bool background) const {
    switch (traits_.colours) {
    case ColourMode::LinuxPalette:
    case ColourMode::IndexedPalette: return 0;  // by colour number, see LookOf
    case ColourMode::Colour256: return static_cast<std::uint32_t>(Nearest256(c));
    case ColourMode::Colour16: return static_cast<std::uint32_t>(background ? Nearest8(c) : Nearest16(c));
    case ColourMode::TrueColour: break;
    }
    return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

bool FrameWriter::SixteenColours() const {
    return traits_.colours == ColourMode::Colour16 || traits_.colours == ColourMode::LinuxPalette;
}

bool FrameWriter::PaletteMode() const {
    return traits_.colours == ColourMode::LinuxPalette || traits_.colours == ColourMode::IndexedPalette;
}

FrameWriter::CellLook FrameWriter::LookOf(const FrameCell& cell) const {
    CellLook look;
    if (PaletteMode()) {
        look.fg = kSgrOfPcColour[cell.fgColour & 15];
        look.bg = kSgrOfPcColour[cell.bgColour & 7];
    } else {
        look.fg = ColourCode(cell.fg, false);
        look.bg = ColourCode(cell.bg, true);
    }
    look.blink = cell.blink;
    if (traits_.charset == Charset::Utf8) {
        const char32_t cp = pc::Cp437ToUnicode(cell.ch);
        look.glyph = static_cast<std::uint16_t>(cp == 0 ? U' ' : cp);
        // A TrueType font's full block stops short of the cell's edges, leaving a dark seam
        // between rows of block art; a blank in the block's colour fills the cell. Only where
        // the block's colour can be a background: the 16-colour modes have eight of them, and
        // of a palette of 16 only the first eight are backgrounds. A blinking block keeps its
        // glyph, as only the glyph blinks.
        const bool anyBackground = !SixteenColours() && !(PaletteMode() && look.fg >= 8);
        if (cell.ch == kFullBlock && !cell.blink && anyBackground) {
            look.bg = look.fg;
            look.glyph = U' ';
        }
        // Only the glyph blinks: a blank shows its background alone.
        if (look.glyph == U' ' || look.glyph == 0xA0) {
            look.fg = CellLook::kAnyColour;
            look.blink = false;
        }
    } else if (cell.ch < 0x20) {
        look.glyph = kControlStandIns[cell.ch];
    } else if (cell.ch == 0x7F) {
        look.glyph = kHouseStandIn;
    } else if (cell.ch == 0xFF) {
        look.glyph = kNoBreakSpaceStandIn;
    } else {
        look.glyph = cell.ch;
    }
    // A glyph in its background's own colour shows as a blank does (the fades pass through
    // it, and a picture drawn under a black palette is all of it), so it is sent as one. Not
    // where it blinks: the Linux console and some BBS clients show blink as a bright
    // background.
    if ((traits_.charset == Charset::Cp437 && look.glyph == ' ') || (look.fg == look.bg && !look.blink)) {
        look.glyph = ' ';
        look.fg = CellLook::kAnyColour;
        look.blink = false;
    }
    return look;
}

std::size_t FrameWriter::WriteCell(Pen& pen, const CellLook& look, std::string* out) const {
    const std::size_t sgrLength = WritePen(pen, look, false, out);
    const bool utf8 = traits_.charset == Charset::Utf8;
    if (out != nullptr) {
        if (utf8) pc::AppendUtf8(*out, look.glyph);
        else *out += static_cast<char>(look.glyph);
    }
    return sgrLength + GlyphLength(look);
}

std::size_t FrameWriter::GlyphLength(const CellLook& look) const {
    return traits_.charset == Charset::Utf8 ? pc::Utf8EncodedLength(look.glyph) : 1;
}

std::size_t FrameWriter::WritePen(Pen& pen, const CellLook& look, bool erasing, std::string* out) const {
    // One SGR with only what differs from the cell written before. At its longest: a reset,
    // blink, and two colours of 38;2;r;g;b.
    Sequence<64> sgr;
    auto separate = [&sgr] {
        if (sgr.HasParameters()) sgr.Put(';');
    };
    auto extended = [this, &sgr](int selector, std::uint32_t code) {
        sgr.PutNumber(selector);
        if (traits_.colours == ColourMode::Colour256) {
            sgr.Put(";5;");
            sgr.PutNumber(static_cast<int>(code));
        } else {
            sgr.Put(";2;");
            sgr.PutNumber(static_cast<int>(code >> 16));
            sgr.Put(';');
            sgr.PutNumber(static_cast<int>((code >> 8) & 0xFF));
            sgr.Put(';');
            sgr.PutNumber(static_cast<int>(code & 0xFF));
        }
    };
    // 16 colours go out as ANSI art has them, which the Linux console, ANSI.SYS-class
    // clients, xterm and tmux all read alike: bold with 30-37 for a bright foreground, never
    // 90-97 or 100-107 (ANSI.SYS knows neither, and the Linux console takes 90-97 as bold on,
    // which a later 30-37 leaves on). Bold and blink are taken back by a reset and the
    // colours again, as ANSI.SYS has no 22 or 25.
    // A terminal whose 16 entries are ours takes 90-97 for the bright ones as they are.
    const bool sixteen = SixteenColours();
    const bool indexed = traits_.colours == ColourMode::IndexedPalette;
    // A blank leaves the foreground and blink as the pen has them: nobody sees them.
    const bool anyForeground = look.fg == CellLook::kAnyColour;
    auto bright = [](const Pen& p) { return p.fg != Pen::kUnset && p.fg >= 8; };
    if (sixteen && !anyForeground && ((bright(pen) && look.fg < 8) || (pen.blink && !look.blink))) {
        sgr.Put('0');
        pen = Pen{};
    }
    // An erase fills with the pen, and the Linux console's with its blink too (a bright
    // background there): blink goes off first.
    if (erasing && pen.blink) {
        if (sixteen) {
            sgr.Put('0');
            pen = Pen{};
        } else {
            sgr.PutNumber(25);
            pen.blink = false;
        }
    }
    if (!anyForeground && look.blink != pen.blink) {
        separate();
        sgr.PutNumber(look.blink ? 5 : 25);
    }
    if (!anyForeground && look.fg != pen.fg) {
        separate();
        if (indexed) {
            sgr.PutNumber((look.fg < 8 ? 30 : 90 - 8) + static_cast<int>(look.fg));
        } else if (!sixteen) {
            extended(38, look.fg);
        } else {
            if (look.fg >= 8 && !bright(pen)) sgr.Put("1;");
            sgr.PutNumber(30 + static_cast<int>(look.fg & 7));
        }
    }
    if (look.bg != pen.bg) {
        separate();
        if (sixteen || indexed) sgr.PutNumber(40 + static_cast<int>(look.bg & 7));
        else extended(48, look.bg);
    }
    std::size_t sgrLength = 0;
    if (sgr.HasParameters()) {
        sgr.Put('m');
        sgrLength = sgr.size();
    }
    if (!anyForeground) {
        pen.fg = look.fg;
        pen.blink = look.blink;
    }
    pen.bg = look.bg;
    if (out != nullptr) out->append(sgr.data(), sgrLength);
    return sgrLength;
}

void FrameWriter::AppendPaletteChanges(const Frame& next, bool full, std::uint16_t used, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    const bool osc4 = traits_.colours == ColourMode::IndexedPalette;
    if (full) terminalPaletteKnown_ = 0;
    for (int colour = 0; colour < 16; ++colour) {
        const auto i = static_cast<std::size_t>(colour);
        const pc::Rgb& c = next.palette[i];
        const int entry = kSgrOfPcColour[colour];
        const auto bit = static_cast<std::uint16_t>(1u << colour);
        if ((used & (1u << entry)) == 0) continue;
        if ((terminalPaletteKnown_ & bit) != 0 && terminalPalette_[i] == c) continue;
        terminalPalette_[i] = c;
        terminalPaletteKnown_ |= bit;
        if (osc4) {
            // One OSC 4 an entry: st takes only the first pair of each.
            const char hexColour[] = {'#', kHex[c.r >> 4], kHex[c.r & 15], kHex[c.g >> 4], kHex[c.g & 15],
                                      kHex[c.b >> 4], kHex[c.b & 15]};
            AppendPaletteSetting(entry, std::string_view(hexColour, sizeof hexColour), out);
        } else {
            // ESC ] P n rr gg bb: console palette entry n (one hex digit), colour in hex.
            const char bytes[] = {'\x1b', ']', 'P', kHex[entry], kHex[c.r >> 4], kHex[c.r & 15],
                                  kHex[c.g >> 4], kHex[c.g & 15], kHex[c.b >> 4], kHex[c.b & 15]};
            out.append(bytes, sizeof bytes);
        }
    }
}

std::uint16_t FrameWriter::PaletteEntriesShown(const Looks& looks) const {
    std::uint16_t used = 0;
    for (const CellLook& look : looks) {
        used = static_cast<std::uint16_t>(used | 1u << look.bg);
        if (look.fg != CellLook::kAnyColour) used = static_cast<std::uint16_t>(used | 1u << look.fg);
    }
    return used;
}

void FrameWriter::MoveTo(Painting& p, int row, int column, const CellLook* looks, std::string& out,
                         const bool* pending) const {
    const int gap = p.row == row ? column - p.column : -1;
    if (gap == 0) return;
    if (gap < 0) {
        AppendCursorPosition(out, row + 1, column + 1);
        return;
    }
    // Skip the unchanged cells, or write them again when that is shorter; not those still to
    // be painted by a run of their own, which would then be written twice.
    const std::size_t move = CursorForwardLength(gap);
    const bool anyPending = pending != nullptr && std::any_of(pending + p.column, pending + column, [](bool b) { return b; });
    if (static_cast<std::size_t>(gap) < move && !anyPending) {
        Pen viaRewrite = p.pen, viaMove = p.pen;
        std::size_t rewriteLength = 0;
        for (int c = p.column; c <= column; ++c) rewriteLength += WriteCell(viaRewrite, looks[c], nullptr);
        if (rewriteLength < move + WriteCell(viaMove, looks[column], nullptr)) {
            for (int c = p.column; c < column; ++c) WriteCell(p.pen, looks[c], &out);
            return;
        }
    }
    AppendCursorForward(out, gap);
}

bool FrameWriter::IsBlank(const CellLook& look) { return look.fg == CellLook::kAnyColour && look.glyph == ' '; }

void FrameWriter::EraseTo(Painting& p, const CellLook& look, std::string& out, const char* sequence, int count) const {
    WritePen(p.pen, look, true, &out);
    Sequence<2 + kMaxNumberLength + 1> s;
    if (count > 1) s.PutNumber(count);
    s.Put(sequence);
    out.append(s.data(), s.size());
}

int FrameWriter::WriteRun(Painting& p, const CellLook* looks, int column, int run, bool toRowEnd, std::string& out) const {
    const CellLook& look = looks[column];
    // A blank run to the row's end is erased (EL), and one within the row when erasing and
    // stepping over it (ECH, then CUF) is shorter than writing it. Either fills with the pen's
    // background: every terminal of ours erases so (xterm's and ECMA-48's "background colour
    // erase"), and the model terminal of the tests holds the writer to it.
    const std::size_t written = static_cast<std::size_t>(run) * GlyphLength(look);
    if (IsBlank(look) && toRowEnd && written > 3) {
        EraseTo(p, look, out, "K", 1);
        return 0;
    }
    if (IsBlank(look) && !toRowEnd && written > CursorForwardLength(run) * 2 + 1) {
        EraseTo(p, look, out, "X", run);
        return 0;
    }
    WriteCell(p.pen, look, &out);
    if (run == 1) return 1;
    // The rest as a repeat of the first where the terminal takes REP and it is shorter.
    const std::size_t rest = static_cast<std::size_t>(run - 1) * GlyphLength(look);
    if (options_.repeats && rest > CursorForwardLength(run - 1)) {
        Sequence<2 + kMaxNumberLength + 1> s;
        if (run - 1 > 1) s.PutNumber(run - 1);
        s.Put('b');
        out.append(s.data(), s.size());
        return run;
    }
    for (int k = 1; k < run; ++k) WriteCell(p.pen, look, &out);
    return run;
}

bool FrameWriter::WorthDeferring(const Pen& pen, const CellLook& island, int run, const CellLook& next) const {
    // What writing it later costs beyond its glyphs: a move to it (CUP on another row, CUF on
    // the same one) and its share of one change of colours.
    constexpr std::size_t kLaterWrite = 6;
    Pen inPlace = pen;
    std::size_t inline_ = WritePen(inPlace, island, false, nullptr);
    inline_ += WritePen(inPlace, next, IsBlank(next), nullptr);
    Pen stepped = pen;
    const std::size_t later = CursorForwardLength(run) + WritePen(stepped, next, IsBlank(next), nullptr) + kLaterWrite;
    return later < inline_;
}

void FrameWriter::CollectRuns(const Looks& looks, bool whole) {
    runs_.clear();
    for (int row = 0; row < Frame::kRows; ++row) {
        const CellLook* shown = &shownLooks_[static_cast<std::size_t>(row * Frame::kColumns)];
        const CellLook* wanted = &looks[static_cast<std::size_t>(row * Frame::kColumns)];
        for (int column = 0; column < Frame::kColumns;) {
            if (!whole && wanted[column] == shown[column]) {
                ++column;
                continue;
            }
            int end = column + 1;
            int lastChanged = column;
            while (end < Frame::kColumns && wanted[end] == wanted[column]) {
                if (whole || wanted[end] != shown[end]) lastChanged = end;
                ++end;
            }
            const bool toRowEnd = end == Frame::kColumns;
            const int length = toRowEnd ? end - column : lastChanged + 1 - column;
            runs_.push_back(Run{row, column, length, toRowEnd});
            column += length;
        }
    }
}

namespace {

// Where the cursor is after a run written from `column` that moved it `advanced` cells: a
// glyph in the last column leaves it there, which the painting counts as past the row's end,
// so that the next cell is reached by an explicit move.
void Advance(int row, int column, int advanced, int& pRow, int& pColumn) {
    pRow = row;
    pColumn = column + advanced;
}

}  // namespace

void FrameWriter::PaintByRows(const Looks& looks, Painting& p, std::string& out) {
    steppedOver_.clear();
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const Run& r = runs_[i];
        const CellLook* row = &looks[static_cast<std::size_t>(r.row * Frame::kColumns)];
        const CellLook& look = row[r.column];
        // A run right between the pen's and the next's, stepped over to be written later.
        const bool nextAdjoins = i + 1 < runs_.size() && runs_[i + 1].row == r.row &&
                                 runs_[i + 1].column == r.column + r.length;
        if (p.painted && p.row == r.row && p.column == r.column && !IsBlank(look) && nextAdjoins &&
            WorthDeferring(p.pen, look, r.length, row[runs_[i + 1].column])) {
            AppendCursorForward(out, r.length);
            steppedOver_.push_back(static_cast<std::uint16_t>(i));
            p.column = r.column + r.length;
            continue;
        }
        MoveTo(p, r.row, r.column, row, out);
        Advance(r.row, r.column, WriteRun(p, row, r.column, r.length, r.toRowEnd, out), p.row, p.column);
        p.painted = true;
    }
    // Those stepped over, one colour at a time, each in the order of the rows, so that its
    // runs are a move apart.
    while (!steppedOver_.empty()) {
        const Run& firstOfColour = runs_[steppedOver_.front()];
        const CellLook colours = looks[static_cast<std::size_t>(firstOfColour.row * Frame::kColumns + firstOfColour.column)];
        std::size_t left = 0;
        for (const std::uint16_t i : steppedOver_) {
            const Run& r = runs_[i];
            const CellLook* row = &looks[static_cast<std::size_t>(r.row * Frame::kColumns)];
            const CellLook& look = row[r.column];
            if (look.fg != colours.fg || look.bg != colours.bg || look.blink != colours.blink) {
                steppedOver_[left++] = i;
                continue;
            }
            if (p.row == r.row && p.column < r.column) AppendCursorForward(out, r.column - p.column);
            else if (p.row != r.row || p.column != r.column) AppendCursorPosition(out, r.row + 1, r.column + 1);
            Advance(r.row, r.column, WriteRun(p, row, r.column, r.length, false, out), p.row, p.column);
        }
        steppedOver_.resize(left);
    }
}

void FrameWriter::PaintByColours(const Looks& looks, Painting& p, std::string& out) {
    // Each colour's runs together, in the order of the rows: a change of colours (10 to 20
    // bytes where colours are given whole) once a colour, and a move (3 to 8) a run. Those of
    // one background follow each other, so that its blanks cost no change of their own.
    auto key = [&](const Run& r) {
        const CellLook& look = looks[static_cast<std::size_t>(r.row * Frame::kColumns + r.column)];
        return std::tuple(look.bg, look.fg, look.blink);
    };
    steppedOver_.resize(runs_.size());
    for (std::size_t i = 0; i < runs_.size(); ++i) steppedOver_[i] = static_cast<std::uint16_t>(i);
    std::stable_sort(steppedOver_.begin(), steppedOver_.end(),
                     [&](std::uint16_t a, std::uint16_t b) { return key(runs_[a]) < key(runs_[b]); });
    std::array<bool, Frame::kColumns * Frame::kRows> pending{};
    for (const Run& r : runs_) std::fill_n(pending.begin() + r.row * Frame::kColumns + r.column, r.length, true);
    for (const std::uint16_t i : steppedOver_) {
        const Run& r = runs_[i];
        const auto first = static_cast<std::size_t>(r.row * Frame::kColumns);
        MoveTo(p, r.row, r.column, &looks[first], out, &pending[first]);
        Advance(r.row, r.column, WriteRun(p, &looks[first], r.column, r.length, r.toRowEnd, out), p.row, p.column);
        std::fill_n(pending.begin() + static_cast<std::ptrdiff_t>(first) + r.column, r.length, false);
        p.painted = true;
    }
    steppedOver_.clear();
}

void FrameWriter::ClearScreen(const Looks& looks, Painting& p, std::string& out) {
    // The blanks' commonest background (of the first few seen), if the screen has enough of
    // them to pay for the erase.
    constexpr int kWorthIt = 40;
    struct Tally {
        CellLook blank;
        int count = 0;
    };
    std::array<Tally, 16> tallies{};
    std::size_t kinds = 0;
    const Tally* best = nullptr;
    for (const CellLook& look : looks) {
        if (!IsBlank(look)) continue;
        std::size_t k = 0;
        while (k < kinds && tallies[k].blank.bg != look.bg) ++k;
        if (k == kinds) {
            if (kinds == tallies.size()) continue;
            tallies[kinds++].blank = look;
        }
        if (++tallies[k].count > (best == nullptr ? 0 : best->count)) best = &tallies[k];
    }
    if (best == nullptr || best->count <= kWorthIt) return;
    // Row by row (EL): ED leaves alone, in some readers (pyte's sparse rows), the cells
    // nothing was written to yet.
    for (int row = 0; row < Frame::kRows; ++row) {
        AppendCursorPosition(out, row + 1, 1);
        if (row == 0) EraseTo(p, best->blank, out, "K", 1);
        else out += "\x1b[K";
    }
    shownLooks_.fill(best->blank);
    p.row = Frame::kRows - 1;
    p.column = 0;
    p.painted = true;
}

void FrameWriter::Render(const Frame& next, std::string& out) {
    if (known_ && next == shown_) return;
    const bool full = !known_;
    const std::size_t start = out.size();

    if (traits_.synchronizedOutput) Append(out, kBeginUpdate);
    if (full) Append(out, kResetAttributes);
    const std::size_t beforePalette = out.size();
    Looks looks;
    for (std::size_t i = 0; i < looks.size(); ++i) looks[i] = LookOf(next.cells[i]);
    if (PaletteMode()) AppendPaletteChanges(next, full, PaletteEntriesShown(looks), out);
    const std::size_t paletteEnd = out.size();
    // With autowrap off a glyph in the last column stays there: the cell at row 25, column 80
    // can be painted without the screen scrolling. The cursor is moved explicitly after any
    // glyph in the last column, so nothing is ever printed past it.
    Append(out, kAutowrapOff);

    Painting painting;  // the previous frame ended with SGR 0
    if (full) ClearScreen(looks, painting, out);
    const bool whole = full && !painting.painted;
    CollectRuns(looks, whole);
    {
        // Painted both ways; the shorter goes.
        const std::size_t byRowsStart = out.size();
        Painting byRows = painting, byColours = painting;
        PaintByRows(looks, byRows, out);
        std::string coloursFirst;
        coloursFirst.reserve(out.size() - byRowsStart);
        PaintByColours(looks, byColours, coloursFirst);
        if (coloursFirst.size() < out.size() - byRowsStart) {
            out.resize(byRowsStart);
            out += coloursFirst;
            painting = byColours;
        } else {
            painting = byRows;
        }
        for (const Run& r : runs_) {
            const auto first = static_cast<std::size_t>(r.row * Frame::kColumns + r.column);
            std::copy_n(looks.begin() + static_cast<std::ptrdiff_t>(first), r.length,
                        shownLooks_.begin() + static_cast<std::ptrdiff_t>(first));
        }
    }

    const bool visibilityChanged = full || next.cursorVisible != shown_.cursorVisible;
    const int wantRow = Clamp(next.cursorRow, 0, Frame::kRows - 1);
    const int wantColumn = Clamp(next.cursorColumn, 0, Frame::kColumns - 1);
    const bool cursorMoved = full || wantRow != Clamp(shown_.cursorRow, 0, Frame::kRows - 1) ||
                             wantColumn != Clamp(shown_.cursorColumn, 0, Frame::kColumns - 1);
    shown_ = next;
    known_ = true;
    if (!painting.painted && !visibilityChanged && !cursorMoved) {
        // Nothing on the screen moved: the frame is the palette's change, as every step of
        // a fade is, or nothing at all.
        out.resize(paletteEnd != beforePalette ? paletteEnd : start);
        if (paletteEnd != beforePalette && traits_.synchronizedOutput) Append(out, kEndUpdate);
        return;
    }
    if (painting.painted) Append(out, kResetAttributes);
    Append(out, kAutowrapOn);
    if ((painting.painted || cursorMoved) && (painting.row != wantRow || painting.column != wantColumn))
        AppendCursorPosition(out, wantRow + 1, wantColumn + 1);
    if (visibilityChanged) Append(out, next.cursorVisible ? kShowCursor : kHideCursor);
    if (traits_.synchronizedOutput) Append(out, kEndUpdate);
}

}  // namespace presenters::terminal
