// The frame writer, read back through a small terminal: what it writes must leave the screen
// showing the frame, in few bytes, and never with a byte a terminal would act on by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "pc/Cp437.h"
#include "pc/Utf8.h"
#include "presenters/terminal/FrameWriter.h"

namespace {

using namespace presenters::terminal;
using pc::Rgb;

constexpr int kColumns = Frame::kColumns, kRows = Frame::kRows;

// Colours as the terminal was told them: "#rrggbb", "i<n>" of the 256, "c<n>" of the 16, or
// "" for the terminal's own.
struct Cell {
    char32_t ch = U' ';
    std::string fg, bg;
    bool blink = false;
};

// How a terminal reads the 16-colour SGRs. xterm (and tmux): 90-97 and 100-107 are the
// bright colours, and bold brightens 30-37. The Linux console: 90-97 is bold plus 30-37,
// 100-107 plain 40-47. ANSI.SYS and the bulletin-board clients that follow it: only 0, 1, 5
// and 30-47; the rest is ignored.
enum class Dialect { Xterm, LinuxConsole, AnsiSys };

// Understands exactly what the writer may send: CUP, CUF, SGR, the erases EL, ECH and ED (to
// the end: of the line, of n cells, of the screen; in the background colour, as xterm and
// ECMA-48's background colour erase have it), REP, the private modes 7, 25 and 2026, and
// printed glyphs. Anything else, a REP with no glyph just before it, and any glyph printed
// where a real terminal could wrap or scroll, is an error.
class Terminal {
public:
    explicit Terminal(bool utf8, Dialect dialect = Dialect::Xterm) : utf8_(utf8), dialect_(dialect) {}

    void Feed(const std::string& bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B) {
                i = Sequence(bytes, i);
            } else if (b < 0x20 || b == 0x7F) {
                Error("control byte " + std::to_string(b));
                ++i;
            } else if (!utf8_) {
                if (b == 0xFF) Error("byte FFh, telnet's IAC");
                Print(b);
                ++i;
            } else {
                i = Utf8(bytes, i);
            }
        }
    }

    std::array<Cell, kColumns * kRows> cells{};
    int row = 0, column = 0;
    bool cursorVisible = true, autowrap = true;
    int syncDepth = 0;
    std::string fg, bg;
    bool blink = false, bold = false;
    int printed = 0, moves = 0, sgrs = 0, paletteWrites = 0, erases = 0, repeats = 0;
    std::vector<std::string> errors;

    const Cell& At(int r, int c) const { return cells[static_cast<std::size_t>(r * kColumns + c)]; }
    void ResetCounts() { printed = moves = sgrs = erases = repeats = 0; }

private:
    void Error(const std::string& what) { errors.push_back(what); }

    std::size_t Sequence(const std::string& bytes, std::size_t i) {
        if (bytes.compare(i, 3, "\x1b]P") == 0 && i + 10 <= bytes.size()) {
            lastPrinted_.reset();
            ++paletteWrites;  // the Linux console's ESC ] P n rrggbb
            return i + 10;
        }
        if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
            Error("ESC without [");
            return i + 1;
        }
        std::size_t j = i + 2;
        std::string params;
        while (j < bytes.size() && bytes[j] >= 0x30 && bytes[j] <= 0x3F) params += bytes[j++];
        if (j >= bytes.size() || bytes[j] < 0x40 || bytes[j] > 0x7E) {
            Error("unfinished sequence");
            return j;
        }
        repeatable_ = lastPrinted_;
        lastPrinted_.reset();
        Dispatch(bytes[j], params);
        return j + 1;
    }

    static std::vector<int> Numbers(const std::string& params) {
        std::vector<int> n{0};
        for (char c : params) {
            if (c == ';') n.push_back(0);
            else n.back() = n.back() * 10 + (c - '0');
        }
        return n;
    }

    void Dispatch(char final, const std::string& params) {
        if ((final == 'h' || final == 'l') && !params.empty() && params[0] == '?') {
            const bool on = final == 'h';
            const int mode = std::stoi(params.substr(1));
            if (mode == 7) autowrap = on;
            else if (mode == 25) cursorVisible = on;
            else if (mode == 2026) syncDepth += on ? 1 : -1;
            else Error("mode " + params);
            if (syncDepth < 0 || syncDepth > 1) Error("synchronized output unbalanced");
            return;
        }
        const std::vector<int> n = Numbers(params);
        if (final == 'H') {
            ++moves;
            row = std::max(1, n[0]) - 1;
            column = n.size() > 1 ? std::max(1, n[1]) - 1 : 0;
            if (row >= kRows || column >= kColumns) Error("CUP off the screen");
            atEdge_ = false;
        } else if (final == 'C') {
            ++moves;
            column = std::min(column + std::max(1, n[0]), kColumns - 1);
            atEdge_ = false;
        } else if (final == 'm') {
            ++sgrs;
            Sgr(n);
        } else if (final == 'K' && n[0] == 0) {
            ++erases;
            Erase(row * kColumns + column, (row + 1) * kColumns);
        } else if (final == 'X') {
            ++erases;
            Erase(row * kColumns + column, row * kColumns + std::min(kColumns, column + std::max(1, n[0])));
        } else if (final == 'J' && n[0] == 0) {
            ++erases;
            Erase(row * kColumns + column, kColumns * kRows);
        } else if (final == 'b') {
            if (!repeatable_) Error("REP with no glyph just before it");
            for (int k = 0; k < std::max(1, n[0]) && repeatable_; ++k) Print(*repeatable_);
            ++repeats;
        } else {
            Error(std::string("sequence ") + params + final);
        }
    }

    void Erase(int from, int to) {
        for (int i = from; i < to; ++i) cells[static_cast<std::size_t>(i)] = {U' ', "", bg, false};
        atEdge_ = false;
    }

    void Sgr(const std::vector<int>& n) {
        for (std::size_t k = 0; k < n.size(); ++k) {
            const int v = n[k];
            if (v == 0) {
                fg.clear();
                bg.clear();
                blink = bold = false;
            } else if (v == 1) {
                bold = true;
            } else if (v == 5) {
                blink = true;
            } else if (v == 25) {
                if (dialect_ != Dialect::AnsiSys) blink = false;
            } else if ((v == 38 || v == 48) && k + 1 < n.size()) {
                std::string& target = v == 38 ? fg : bg;
                char text[16];
                if (n[k + 1] == 2 && k + 4 < n.size()) {
                    std::snprintf(text, sizeof text, "#%02x%02x%02x", n[k + 2], n[k + 3], n[k + 4]);
                    k += 4;
                } else if (n[k + 1] == 5 && k + 2 < n.size()) {
                    std::snprintf(text, sizeof text, "i%d", n[k + 2]);
                    k += 2;
                } else {
                    Error("bad extended colour");
                    return;
                }
                target = text;
            } else if (v >= 30 && v <= 37) {
                fg = "c" + std::to_string(v - 30);
            } else if (v >= 90 && v <= 97) {
                if (dialect_ == Dialect::Xterm) fg = "c" + std::to_string(v - 90 + 8);
                if (dialect_ == Dialect::LinuxConsole) {
                    bold = true;
                    fg = "c" + std::to_string(v - 90);
                }
            } else if (v >= 40 && v <= 47) {
                bg = "c" + std::to_string(v - 40);
            } else if (v >= 100 && v <= 107) {
                if (dialect_ == Dialect::Xterm) bg = "c" + std::to_string(v - 100 + 8);
                if (dialect_ == Dialect::LinuxConsole) bg = "c" + std::to_string(v - 100);
            } else {
                Error("SGR " + std::to_string(v));
            }
        }
    }

    std::size_t Utf8(const std::string& bytes, std::size_t i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > bytes.size()) {
            Error("bad UTF-8");
            return i + 1;
        }
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        Print(cp);
        return i + length;
    }

    void Print(char32_t ch) {
        // With autowrap on, a glyph in the last column may wrap or scroll the screen.
        if (autowrap) Error("printed with autowrap on");
        if (atEdge_) Error("printed past the last column");
        cells[static_cast<std::size_t>(row * kColumns + column)] = {ch, Shown(fg), bg, blink};
        ++printed;
        lastPrinted_ = ch;
        if (column == kColumns - 1) atEdge_ = true;
        else ++column;
    }

    // Bold shows one of the eight colours as its bright twin.
    std::string Shown(const std::string& colour) const {
        if (!bold || colour.size() != 2 || colour[0] != 'c') return colour;
        return "c" + std::to_string(colour[1] - '0' + 8);
    }

    bool utf8_;
    Dialect dialect_;
    bool atEdge_ = false;
    // The glyph just printed, and so the one a REP straight after it repeats.
    std::optional<char32_t> lastPrinted_, repeatable_;
};

// The SGR colour the PC's colour n stands on: the PC counts blue, green, red as bits 0-2.
constexpr int kSgrOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

std::string Told(const FrameCell& cell, bool background, ColourMode mode) {
    const pc::Rgb c = background ? cell.bg : cell.fg;
    char text[16];
    if (mode == ColourMode::TrueColour) {
        std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    } else if (mode == ColourMode::Colour256) {
        std::snprintf(text, sizeof text, "i%d", Nearest256(c));
    } else if (mode == ColourMode::Colour16) {
        std::snprintf(text, sizeof text, "c%d", background ? Nearest8(c) : Nearest16(c));
    } else {
        std::snprintf(text, sizeof text, "c%d", background ? kSgrOfPc[cell.bgColour & 7] : kSgrOfPc[cell.fgColour & 15]);
    }
    return text;
}

int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

bool IsStandInByte(char32_t ch) { return ch >= 0x20 && ch != 0x7F && ch != 0xFF; }

// Where a full block goes out as a blank in its colour: a UTF-8 terminal whose backgrounds
// can be any colour.
bool FillsBlocks(const TerminalTraits& t) {
    return t.charset == Charset::Utf8 && (t.colours == ColourMode::TrueColour || t.colours == ColourMode::Colour256);
}

// Row by row, the glyphs and colours the terminal shows against those of the frame; a row
// that differs is shown whole.
void ExpectShows(const Terminal& t, const Frame& f, const TerminalTraits& traits) {
    for (int r = 0; r < kRows; ++r) {
        std::string shown, wanted, shownColours, wantedColours;
        bool same = true;
        for (int pass = 0; pass < 2 && !(pass == 1 && same); ++pass) {
            for (int c = 0; c < kColumns; ++c) {
                const Cell& cell = t.At(r, c);
                const FrameCell& want = f.cells[static_cast<std::size_t>(r * kColumns + c)];
                char32_t glyph = 0;
                std::string fg = Told(want, false, traits.colours), bg = Told(want, true, traits.colours);
                if (FillsBlocks(traits) && want.ch == 0xDB && !want.blink) {
                    glyph = U' ';
                    bg = fg;
                } else if (traits.charset == Charset::Utf8) {
                    glyph = want.ch == 0 ? U' ' : pc::Cp437ToUnicode(want.ch);
                } else if (want.ch == 0 || want.ch == 0xFF) {
                    glyph = U' ';
                } else if (want.ch < 0x20 || want.ch == 0x7F) {
                    // Any printable stand-in will do; the raw control byte would not.
                    glyph = IsStandInByte(cell.ch) ? cell.ch : U'\x01';
                } else {
                    glyph = want.ch;
                }
                // A glyph in its background's colour shows as a blank (but where it blinks).
                if (fg == bg && !want.blink && !(traits.charset == Charset::Utf8 && glyph == 0xA0)) glyph = U' ';
                // A blank's foreground and blink show nowhere: whatever the terminal has will do.
                bool blink = want.blink;
                if (glyph == U' ' || glyph == 0xA0) {
                    fg = cell.fg;
                    blink = cell.blink;
                }
                if (pass == 0) {
                    same = same && cell.ch == glyph && cell.fg == fg && cell.bg == bg && cell.blink == blink;
                    continue;
                }
                pc::AppendUtf8(shown, cell.ch);
                pc::AppendUtf8(wanted, glyph);
                shownColours += cell.fg + "/" + cell.bg + (cell.blink ? "*" : "") + " ";
                wantedColours += fg + "/" + bg + (blink ? "*" : "") + " ";
            }
        }
        EXPECT_EQ(shown, wanted) << "row " << r;
        EXPECT_EQ(shownColours, wantedColours) << "row " << r;
    }
    EXPECT_EQ(t.row, f.cursorRow);
    EXPECT_EQ(t.column, f.cursorColumn);
    EXPECT_EQ(t.cursorVisible, f.cursorVisible);
    // Left as found between frames: autowrap on, attributes reset, no open synchronized update.
    EXPECT_TRUE(t.autowrap);
    EXPECT_EQ(t.fg + t.bg, "");
    EXPECT_FALSE(t.blink);
    EXPECT_FALSE(t.bold);
    EXPECT_EQ(t.syncDepth, 0);
    EXPECT_EQ(t.errors, std::vector<std::string>{});
}

// The power-on text colours, 6-bit DAC values scaled to 8 bits as the presenter does.
constexpr pc::Rgb kEga[16] = {
    {0, 0, 0},      {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},   {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},  {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

Frame Patterned() {
    Frame f;
    for (int i = 0; i < kColumns * kRows; ++i) {
        FrameCell& cell = f.cells[static_cast<std::size_t>(i)];
        cell.ch = static_cast<std::uint8_t>(i * 7);
        cell.fgColour = static_cast<std::uint8_t>((i / 3) % 16);
        cell.bgColour = static_cast<std::uint8_t>((i / 11) % 8);
        cell.fg = kEga[cell.fgColour];
        cell.bg = kEga[cell.bgColour];
        cell.blink = i % 13 == 0;
    }
    f.cursorColumn = 17;
    f.cursorRow = 9;
    return f;
}

Frame Uniform(std::uint8_t ch) {
    Frame f;
    for (FrameCell& cell : f.cells) cell = {ch, kEga[7], kEga[1], false, 7, 1};
    return f;
}

std::vector<TerminalTraits> AllTraits() {
    std::vector<TerminalTraits> all;
    for (ColourMode m :
         {ColourMode::TrueColour, ColourMode::Colour256, ColourMode::Colour16, ColourMode::LinuxPalette}) {
        for (Charset c : {Charset::Utf8, Charset::Cp437}) {
            for (bool sync : {false, true}) all.push_back({m, c, sync});
        }
    }
    return all;
}

std::string Describe(const TerminalTraits& t) {
    const char* modes[] = {"truecolour", "256", "16", "linux palette"};
    return std::string(modes[static_cast<int>(t.colours)]) + (t.charset == Charset::Utf8 ? " utf8" : " cp437") +
           (t.synchronizedOutput ? " sync" : "");
}

// The terminals a mode's output must read right on: in the 16-colour modes, every dialect.
std::vector<Terminal> ViewersFor(const TerminalTraits& traits) {
    const bool utf8 = traits.charset == Charset::Utf8;
    if (traits.colours == ColourMode::Colour16 || traits.colours == ColourMode::LinuxPalette) {
        return {Terminal(utf8, Dialect::Xterm), Terminal(utf8, Dialect::LinuxConsole),
                Terminal(utf8, Dialect::AnsiSys)};
    }
    return {Terminal(utf8)};
}

TEST(FrameWriter, FirstFramePaintsEveryCellInEveryMode) {
    for (const TerminalTraits& traits : AllTraits()) {
        SCOPED_TRACE(Describe(traits));
        FrameWriter writer(traits);
        const Frame frame = Patterned();
        std::string out;
        writer.Render(frame, out);
        for (Terminal& terminal : ViewersFor(traits)) {
            terminal.Feed(out);
            ExpectShows(terminal, frame, traits);
            // Every cell, and a few again where writing a cell is shorter than stepping over it.
            EXPECT_GE(terminal.printed, kColumns * kRows);
        }
        const std::string opening = traits.synchronizedOutput ? "\x1b[?2026h\x1b[0m" : "\x1b[0m";
        EXPECT_EQ(out.substr(0, opening.size()), opening);
        if (traits.synchronizedOutput) {
            EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
        }
        EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
    }
}

TEST(FrameWriter, SameColoursAreSetOnceForTheWholeScreen) {
    FrameWriter writer({});
    Terminal terminal(true);
    std::string out;
    writer.Render(Uniform('x'), out);
    terminal.Feed(out);
    EXPECT_EQ(terminal.sgrs, 3);  // the opening reset, the colours, the closing reset
    EXPECT_EQ(terminal.moves, kRows + 1);
}

TEST(FrameWriter, OneChangedCellIsAllThatIsSent) {
    for (const TerminalTraits& traits : AllTraits()) {
        SCOPED_TRACE(Describe(traits));
        FrameWriter writer(traits);
        std::vector<Terminal> viewers = ViewersFor(traits);
        Frame frame = Patterned();
        std::string out;
        writer.Render(frame, out);
        for (Terminal& terminal : viewers) {
            terminal.Feed(out);
            terminal.ResetCounts();
        }

        frame.cells[10 * kColumns + 40].ch = 'Q';
        out.clear();
        writer.Render(frame, out);
        for (Terminal& terminal : viewers) {
            terminal.Feed(out);
            ExpectShows(terminal, frame, traits);
            EXPECT_EQ(terminal.printed, 1);
        }
        EXPECT_LE(out.size(), 80u);
    }
}

TEST(FrameWriter, ChangedRunOnARowIsWrittenInOneGoAndGapsTakeTheShorterWay) {
    const TerminalTraits traits{ColourMode::Colour16, Charset::Utf8, false};
    FrameWriter writer(traits);
    Terminal terminal(true);
    Frame frame = Uniform(' ');
    FrameCell& red = frame.cells[5 * kColumns + 33];
    red.bg = kEga[4];
    frame.cells[5 * kColumns + 34] = red;
    std::string out;
    writer.Render(frame, out);
    terminal.Feed(out);
    terminal.ResetCounts();

    // A run; a one-cell gap in the same colours, cheaper written again than skipped; a gap
    // of three whose colours differ, cheaper skipped; and a far cell.
    for (int c = 20; c < 30; ++c) frame.cells[5 * kColumns + c].ch = 'r';
    frame.cells[5 * kColumns + 31].ch = 's';
    frame.cells[5 * kColumns + 35].ch = 'u';
    frame.cells[5 * kColumns + 60].ch = 't';
    frame.cursorRow = 5;
    frame.cursorColumn = 61;
    out.clear();
    writer.Render(frame, out);
    terminal.Feed(out);
    ExpectShows(terminal, frame, traits);
    EXPECT_EQ(terminal.moves, 3);  // to the run, then forward twice
    EXPECT_EQ(terminal.printed, 14);
    EXPECT_EQ(terminal.sgrs, 2);
}

TEST(FrameWriter, UnchangedFrameSendsNothing) {
    FrameWriter writer({ColourMode::Colour16, Charset::Utf8, true});
    Frame frame = Patterned();
    std::string out;
    writer.Render(frame, out);
    out.clear();
    writer.Render(frame, out);
    EXPECT_EQ(out, "");
    // A colour the 16 cannot tell from the one shown, and a NUL where a blank was, look the same.
    frame.cells[0].fg.r = static_cast<std::uint8_t>(frame.cells[0].fg.r + 1);
    frame.cells[1].ch = frame.cells[1].ch == ' ' ? 0 : frame.cells[1].ch;
    writer.Render(frame, out);
    EXPECT_EQ(out, "");
    writer.Invalidate();
    writer.Render(frame, out);
    Terminal terminal(true);
    terminal.Feed(out);
    EXPECT_EQ(terminal.printed, kColumns * kRows);
}

TEST(FrameWriter, CursorVisibilityIsSentOnlyWhenItChanges) {
    FrameWriter writer({});
    Terminal terminal(true);
    Frame frame = Uniform('.');
    frame.cursorVisible = false;
    std::string out;
    writer.Render(frame, out);
    terminal.Feed(out);
    EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
    EXPECT_FALSE(terminal.cursorVisible);

    frame.cursorRow = 24;
    frame.cursorColumn = 79;
    out.clear();
    writer.Render(frame, out);
    terminal.ResetCounts();
    terminal.Feed(out);
    EXPECT_EQ(out.find("?25"), std::string::npos);
    EXPECT_EQ(terminal.printed, 0);
    ExpectShows(terminal, frame, {});

    frame.cursorVisible = true;
    out.clear();
    writer.Render(frame, out);
    terminal.Feed(out);
    EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
    ExpectShows(terminal, frame, {});
}

TEST(FrameWriter, TypedCharacterEchoNeedsNoExtraCursorMove) {
    FrameWriter writer({ColourMode::Colour16, Charset::Utf8, false});
    Terminal terminal(true);
    Frame frame = Uniform(' ');
    frame.cursorRow = 12;
    frame.cursorColumn = 46;
    std::string out;
    writer.Render(frame, out);
    terminal.Feed(out);
    terminal.ResetCounts();

    frame.cells[12 * kColumns + 46].ch = 'Y';
    frame.cursorColumn = 47;
    out.clear();
    writer.Render(frame, out);
    terminal.Feed(out);
    ExpectShows(terminal, frame, {ColourMode::Colour16, Charset::Utf8, false});
    EXPECT_EQ(terminal.moves, 1);
}

TEST(FrameWriter, LastCellOfTheScreenIsPaintedWithoutScrolling) {
    FrameWriter writer({});
    Terminal terminal(true);
    Frame frame = Uniform(0xDB);
    std::string out;
    writer.Render(frame, out);
    terminal.Feed(out);
    frame.cells[kRows * kColumns - 1].ch = 0xB0;
    frame.cells[kRows * kColumns - 2].ch = 0xB1;
    frame.cursorRow = 3;
    out.clear();
    writer.Render(frame, out);
    terminal.Feed(out);
    ExpectShows(terminal, frame, {});  // the terminal model rejects any print past column 80
}

TEST(FrameWriter, Cp437TerminalNeverReceivesAControlByteAsAGlyph) {
    for (ColourMode mode : {ColourMode::TrueColour, ColourMode::Colour16}) {
        const TerminalTraits traits{mode, Charset::Cp437, false};
        FrameWriter writer(traits);
        Frame frame = Uniform(' ');
        for (int b = 0; b < 256; ++b) frame.cells[static_cast<std::size_t>(b)].ch = static_cast<std::uint8_t>(b);
        std::string out;
        writer.Render(frame, out);
        // Bytes below 20h only as the ESC of a sequence, and never FFh.
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto b = static_cast<unsigned char>(out[i]);
            ASSERT_TRUE(b >= 0x20 || b == 0x1B) << "byte " << int{b} << " at " << i;
            ASSERT_NE(b, 0xFF) << "at " << i;
        }
        Terminal terminal(false);
        terminal.Feed(out);
        ExpectShows(terminal, frame, traits);
        EXPECT_EQ(terminal.At(0, 0).ch, U' ');
        EXPECT_EQ(terminal.At(3, 15).ch, U' ');  // FFh
        EXPECT_EQ(terminal.At(0, 0x41).ch, U'A');
        EXPECT_EQ(terminal.At(1, 0x9B - 80).ch, char32_t{0x9B});
    }
}

TEST(FrameWriter, Utf8TerminalGetsTheGlyphOfEveryByte) {
    const TerminalTraits traits{ColourMode::TrueColour, Charset::Utf8, false};
    FrameWriter writer(traits);
    Frame frame = Uniform(' ');
    for (int b = 0; b < 256; ++b) frame.cells[static_cast<std::size_t>(b)].ch = static_cast<std::uint8_t>(b);
    std::string out;
    writer.Render(frame, out);
    Terminal terminal(true);
    terminal.Feed(out);
    ExpectShows(terminal, frame, traits);
    EXPECT_EQ(terminal.At(0, 0).ch, U' ');
    EXPECT_EQ(terminal.At(0, 1).ch, char32_t{0x263A});
    EXPECT_EQ(terminal.At(1, 0x7F - 80).ch, char32_t{0x2302});
    EXPECT_EQ(terminal.At(3, 15).ch, char32_t{0x00A0});
}

TEST(FrameWriter, ColoursAreSentInTheTerminalsOwnTerms) {
    Frame frame = Uniform('#');
    frame.cells[0] = {'#', {255, 85, 85}, {0, 0, 170}, true};
    struct Case {
        ColourMode mode;
        const char* expected;
        const char* next;  // blink off, and light grey on blue, for the next cell
    } cases[] = {
        {ColourMode::TrueColour, "\x1b[5;38;2;255;85;85;48;2;0;0;170m#", "\x1b[25;38;2;170;170;170m#"},
        {ColourMode::Colour256, "\x1b[5;38;5;203;48;5;19m#", "\x1b[25;38;5;248m#"},
        // Bold for the bright red; taking bold and blink back is a reset and the colours again.
        {ColourMode::Colour16, "\x1b[5;1;31;44m#", "\x1b[0;37;44m#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected + 1);
        FrameWriter writer({c.mode, Charset::Utf8, false});
        std::string out;
        writer.Render(frame, out);
        EXPECT_NE(out.find(std::string(c.expected) + c.next), std::string::npos);
    }
}

// The menu's "[ 1 ]": a light green bracket before a green digit, then dark grey; the prompt's
// red bracket after light red; a blinking bright cell before a steady normal one.
TEST(FrameWriter, SixteenColoursReadAlikeOnXtermTheLinuxConsoleAndAnsiSys) {
    Frame frame = Uniform(' ');
    const std::pair<char, int> row[] = {{'[', 10}, {' ', 10}, {'1', 2}, {' ', 2}, {']', 8},
                                        {'<', 12}, {'<', 4},  {'!', 15}, {'.', 7}, {'=', 14}};
    for (std::size_t i = 0; i < std::size(row); ++i) {
        FrameCell& cell = frame.cells[13 * kColumns + 15 + i];
        cell.ch = static_cast<std::uint8_t>(row[i].first);
        cell.fgColour = static_cast<std::uint8_t>(row[i].second);
        cell.fg = kEga[row[i].second];
        cell.bgColour = 0;
        cell.bg = kEga[0];
        cell.blink = row[i].first == '!';
    }
    for (ColourMode mode : {ColourMode::Colour16, ColourMode::LinuxPalette}) {
        for (Charset charset : {Charset::Utf8, Charset::Cp437}) {
            const TerminalTraits traits{mode, charset, false};
            SCOPED_TRACE(Describe(traits));
            FrameWriter writer(traits);
            std::string out;
            writer.Render(frame, out);
            for (Terminal& terminal : ViewersFor(traits)) {
                terminal.Feed(out);
                ExpectShows(terminal, frame, traits);
                EXPECT_EQ(terminal.At(13, 17).fg, "c2");
                EXPECT_EQ(terminal.At(13, 21).fg, "c1");
            }
        }
    }
}

TEST(FrameWriter, FadedBackgroundsOfASixteenColourTerminalTakeTheNearestOfTheEight) {
    Frame frame = Uniform('x');
    // Red, black and light grey part-way through a fade; none may come out as a bright
    // background the terminal does not have.
    frame.cells[0].bg = {113, 0, 0};
    frame.cells[1].bg = {40, 40, 40};
    frame.cells[2].bg = {120, 120, 120};
    FrameWriter writer({ColourMode::Colour16, Charset::Utf8, false});
    std::string out;
    writer.Render(frame, out);
    Terminal terminal(true, Dialect::AnsiSys);
    terminal.Feed(out);
    EXPECT_EQ(terminal.At(0, 0).bg, "c1");
    EXPECT_EQ(terminal.At(0, 1).bg, "c0");
    EXPECT_EQ(terminal.At(0, 2).bg, "c7");
    ExpectShows(terminal, frame, {ColourMode::Colour16, Charset::Utf8, false});
}

TEST(FrameWriter, FullBlocksAreBlanksInTheirColourWhereABackgroundCanBeAnyColour) {
    Frame frame = Uniform(0xDB);
    frame.cells[5] = {0xDB, kEga[12], kEga[1], false, 12, 1};
    frame.cells[6] = {0xDB, kEga[14], kEga[1], true, 14, 1};  // blinking: the glyph blinks
    const std::string block = "\xE2\x96\x88";
    struct Case {
        TerminalTraits traits;
        int blocks;  // full-block glyphs sent
    } cases[] = {
        {{ColourMode::TrueColour, Charset::Utf8, false}, 1},
        {{ColourMode::Colour256, Charset::Utf8, true}, 1},
        {{ColourMode::Colour16, Charset::Utf8, false}, kColumns * kRows},
        {{ColourMode::LinuxPalette, Charset::Utf8, false}, kColumns * kRows},
        {{ColourMode::TrueColour, Charset::Cp437, false}, kColumns * kRows},
        {{ColourMode::Colour16, Charset::Cp437, false}, kColumns * kRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.traits));
        FrameWriter writer(c.traits);
        std::string out;
        writer.Render(frame, out);
        const bool utf8 = c.traits.charset == Charset::Utf8;
        EXPECT_EQ(utf8 ? Count(out, block) : static_cast<int>(std::count(out.begin(), out.end(), '\xDB')), c.blocks);
        Terminal terminal(utf8);
        terminal.Feed(out);
        ExpectShows(terminal, frame, c.traits);
        if (c.blocks == 1) {
            EXPECT_EQ(terminal.At(0, 5).ch, U' ');
            EXPECT_EQ(terminal.At(0, 5).bg, Told(frame.cells[5], false, c.traits.colours));
            EXPECT_NE(terminal.At(0, 5).bg, terminal.At(0, 4).bg);
        }
        // What lies behind a block is not seen, so changing it sends nothing there.
        if (c.blocks == 1) {
            Frame behind = frame;
            behind.cells[5].bg = kEga[3];
            out.clear();
            writer.Render(behind, out);
            EXPECT_EQ(out, "");
        }
    }
}

// Frames that change a little at a time, as the program's do, in every mode: after each one
// the terminal shows exactly the frame, and an unchanged frame costs nothing.
TEST(FrameWriter, ChangingFramesAlwaysLeaveTheTerminalShowingTheFrame) {
    for (const TerminalTraits& traits : AllTraits()) {
      for (const bool repeats : {false, true}) {
        SCOPED_TRACE(Describe(traits) + (repeats ? " rep" : ""));
        std::mt19937 random(1234);
        auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        auto colour = [&]() -> pc::Rgb {
            if (below(4) != 0) return kEga[below(16)];
            return {static_cast<std::uint8_t>(below(256)), static_cast<std::uint8_t>(below(256)),
                    static_cast<std::uint8_t>(below(256))};
        };
        // Full blocks and blanks often, as block art and forms have them.
        auto glyph = [&]() {
            const int kind = below(6);
            return static_cast<std::uint8_t>(kind == 0 ? 0xDB : kind == 1 ? ' ' : below(256));
        };
        FrameWriter writer(traits, {repeats});
        std::vector<Terminal> viewers = ViewersFor(traits);
        Frame frame = Patterned();
        std::string out;
        for (int step = 0; step < 100; ++step) {
            SCOPED_TRACE(step);
            const int changes = below(4) == 0 ? 0 : below(40);
            for (int k = 0; k < changes; ++k) {
                const int start = below(kColumns * kRows);
                const int run = below(3) == 0 ? below(12) + 1 : 1;
                const FrameCell cell{glyph(), colour(), colour(), below(8) == 0,
                                     static_cast<std::uint8_t>(below(16)), static_cast<std::uint8_t>(below(8))};
                for (int i = start; i < start + run && i < kColumns * kRows; ++i) {
                    frame.cells[static_cast<std::size_t>(i)] = cell;
                    if (below(2) == 0) frame.cells[static_cast<std::size_t>(i)].ch = glyph();
                }
            }
            if (below(5) == 0) {
                frame.cursorRow = below(kRows);
                frame.cursorColumn = below(kColumns);
            }
            if (below(20) == 0) frame.cursorVisible = !frame.cursorVisible;
            if (step % 50 == 49) writer.Invalidate();
            const bool same = frame == writer.shown() && step % 50 != 49;
            out.clear();
            writer.Render(frame, out);
            if (same) {
                EXPECT_EQ(out, "");
            }
            for (Terminal& terminal : viewers) {
                terminal.Feed(out);
                ExpectShows(terminal, frame, traits);
            }
            if (HasFailure()) return;
        }
      }
    }
}

TEST(Nearest256, CubeAndGreyRampEntriesAreThemselves) {
    const int levels[] = {0, 95, 135, 175, 215, 255};
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                const pc::Rgb c{static_cast<std::uint8_t>(levels[r]), static_cast<std::uint8_t>(levels[g]),
                            static_cast<std::uint8_t>(levels[b])};
                EXPECT_EQ(Nearest256(c), 16 + 36 * r + 6 * g + b);
            }
        }
    }
    for (int k = 0; k < 24; ++k) {
        const auto v = static_cast<std::uint8_t>(8 + 10 * k);
        EXPECT_EQ(Nearest256({v, v, v}), 232 + k);  // no grey of the ramp is also in the cube
    }
}

TEST(Nearest256, InBetweenColoursGoToTheCloserOfCubeAndGrey) {
    struct Case {
        pc::Rgb c;
        int index;
    } cases[] = {
        {{1, 2, 3}, 16},     {{128, 128, 128}, 244}, {{100, 100, 100}, 241}, {{250, 250, 250}, 231},
        {{170, 85, 0}, 130}, {{255, 85, 85}, 203},   {{0, 0, 170}, 19},      {{120, 130, 140}, 244},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.c.r} << "," << int{c.c.g} << "," << int{c.c.b});
        EXPECT_EQ(Nearest256(c.c), c.index);
    }
}

TEST(Nearest16, PcColoursGoToTheirAnsiCounterparts) {
    // PC colour -> SGR colour number (0-7 normal, 8-15 bright).
    // Every one of the 16, brown and light grey included, lands on its own.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Nearest16(kEga[i]), expected[i]);
    }
    EXPECT_EQ(Nearest16({200, 10, 10}), 1);
    EXPECT_EQ(Nearest16({250, 250, 250}), 15);
    EXPECT_EQ(Nearest16({150, 150, 150}), 7);
    EXPECT_EQ(Nearest16({10, 10, 10}), 0);  // a fade's early steps are black
}

}  // namespace

namespace {

// A frame as the presenter builds it for the Linux console: cells by colour number, the
// palette as the DAC shows it at `level` (0-63) of the power-on colours.
Frame PaletteFrame(int level) {
    Frame f;
    for (int i = 0; i < kColumns * kRows; ++i) {
        FrameCell& cell = f.cells[static_cast<std::size_t>(i)];
        cell.ch = 'z';
        cell.fgColour = static_cast<std::uint8_t>(i % 16);
        cell.bgColour = 0;
    }
    for (int c = 0; c < 16; ++c) {
        auto scale = [level](std::uint8_t v) { return static_cast<std::uint8_t>(v * level / 63); };
        f.palette[static_cast<std::size_t>(c)] = {scale(kEga[c].r), scale(kEga[c].g), scale(kEga[c].b)};
    }
    return f;
}

}  // namespace

TEST(FrameWriter, LinuxPaletteModeCarriesAFadeStepInThePaletteAlone) {
    FrameWriter writer({ColourMode::LinuxPalette, Charset::Utf8, false});
    std::string out;
    writer.Render(PaletteFrame(0), out);
    // The first frame programs all 16 entries and paints the cells by colour number.
    EXPECT_EQ(Count(out, "\x1b]P"), 16);
    EXPECT_NE(out.find("\x1b]P0000000"), std::string::npos);
    EXPECT_NE(out.find("\x1b[34"), std::string::npos);  // the PC's blue is SGR colour 4

    out.clear();
    writer.Render(PaletteFrame(63), out);
    // A fade step: only the changed entries (black stays black), and no cell at all.
    EXPECT_EQ(Count(out, "\x1b]P"), 15);
    EXPECT_NE(out.find("\x1b]P7aaaaaa"), std::string::npos);  // light grey on SGR 7
    EXPECT_NE(out.find("\x1b]P1aa0000"), std::string::npos);  // the PC's red on SGR 1
    EXPECT_EQ(out.find('z'), std::string::npos);
    EXPECT_LT(out.size(), 16u * 10u + 1u);

    out.clear();
    writer.Render(PaletteFrame(63), out);
    EXPECT_EQ(out, "");
}

TEST(FrameWriter, IndexedPaletteModeFadesByOsc4AndSendsOnlyTheEntriesShown) {
    FrameWriter writer({ColourMode::IndexedPalette, Charset::Utf8, true});
    // Light cyan (11) on blue, red (4) beside it; every other cell a blank on blue.
    Frame frame = PaletteFrame(63);
    for (FrameCell& cell : frame.cells) cell = {' ', {}, {}, false, 14, 1};
    frame.cells[0] = {'a', {}, {}, false, 11, 1};
    frame.cells[1] = {'b', {}, {}, false, 4, 1};
    std::string out;
    writer.Render(frame, out);
    // The three entries shown (by the PC's colour: blue on SGR 4, red on 1, light cyan on 14),
    // one OSC 4 each, as st takes only the first pair of one. The blanks' yellow (14, on
    // SGR 11) is seen nowhere and is not sent.
    EXPECT_EQ(Count(out, "\x1b]4;"), 3);
    EXPECT_NE(out.find("\x1b]4;4;#0000aa\x1b\\\x1b]4;1;#aa0000\x1b\\\x1b]4;14;#55ffff\x1b\\"), std::string::npos)
        << out;
    // The screen erased to its blanks' blue, then the two cells: bright by 90-97, no bold.
    EXPECT_NE(out.find("\x1b[H\x1b[44m\x1b[K\x1b[2H\x1b[K"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[H\x1b[96ma\x1b[31mb"), std::string::npos) << out;

    // A fade step: the palette alone, the same three entries.
    Frame dimmer = frame;
    for (pc::Rgb& c : dimmer.palette) c = {static_cast<std::uint8_t>(c.r / 2), static_cast<std::uint8_t>(c.g / 2),
                                       static_cast<std::uint8_t>(c.b / 2)};
    out.clear();
    writer.Render(dimmer, out);
    EXPECT_EQ(out, "\x1b[?2026h\x1b]4;4;#000055\x1b\\\x1b]4;1;#550000\x1b\\\x1b]4;14;#2a7f7f\x1b\\\x1b[?2026l");

    // A cell that comes to show an entry held back gets it, at the level it has now.
    Frame shown = dimmer;
    shown.cells[2] = {'c', {}, {}, false, 14, 1};
    out.clear();
    writer.Render(shown, out);
    EXPECT_NE(out.find("\x1b]4;11;#7f7f2a\x1b\\"), std::string::npos) << out;
    EXPECT_EQ(Count(out, "\x1b]4;"), 1);
}

namespace {

// The fewest bytes a picture needs: blank runs erased, alike runs repeated where the
// terminal takes REP, and the screen erased to its commonest blank before a whole frame.
TEST(FrameWriter, BlankRunsAreErasedAndAlikeRunsRepeatedWhereTaken) {
    struct Case {
        const char* what;
        void (*change)(Frame&);
        bool repeats;
        int erases, repeatsSent, printed;
    } cases[] = {
        {"a blank tail on red",
         [](Frame& f) {
             for (int c = 30; c < kColumns; ++c) f.cells[3 * kColumns + c] = {' ', kEga[7], kEga[4], false, 7, 4};
         },
         false, 1, 0, 0},
        {"a blank run within a row",
         [](Frame& f) {
             for (int c = 10; c < 40; ++c) f.cells[3 * kColumns + c] = {' ', kEga[7], kEga[4], false, 7, 4};
         },
         false, 1, 0, 0},
        {"a short blank run is written",
         [](Frame& f) {
             for (int c = 10; c < 13; ++c) f.cells[3 * kColumns + c] = {' ', kEga[7], kEga[4], false, 7, 4};
         },
         false, 0, 0, 3},
        {"a run of one glyph, repeated", [](Frame& f) { for (int c = 5; c < 25; ++c) f.cells[7 * kColumns + c].ch = 0xB1; },
         true, 0, 1, 20},
        {"the same where REP is not taken",
         [](Frame& f) { for (int c = 5; c < 25; ++c) f.cells[7 * kColumns + c].ch = 0xB1; }, false, 0, 0, 20},
        {"a run of two is written", [](Frame& f) { for (int c = 5; c < 7; ++c) f.cells[7 * kColumns + c].ch = 'w'; },
         true, 0, 0, 2},
    };
    for (const Case& c : cases) {
        for (const TerminalTraits& traits : AllTraits()) {
            SCOPED_TRACE(std::string(c.what) + ", " + Describe(traits));
            FrameWriter writer(traits, {c.repeats});
            std::vector<Terminal> viewers = ViewersFor(traits);
            Frame frame = Uniform(' ');
            std::string out;
            writer.Render(frame, out);
            for (Terminal& t : viewers) {
                t.Feed(out);
                // The whole first frame: an erase of each row and not a glyph.
                EXPECT_EQ(t.erases, kRows);
                EXPECT_EQ(t.printed, 0);
                ExpectShows(t, frame, traits);
                t.ResetCounts();
            }
            c.change(frame);
            out.clear();
            writer.Render(frame, out);
            for (Terminal& t : viewers) {
                t.Feed(out);
                ExpectShows(t, frame, traits);
                EXPECT_EQ(t.erases, c.erases);
                EXPECT_EQ(t.repeats, c.repeatsSent);
                EXPECT_EQ(t.printed, c.printed);
            }
        }
    }
}

}  // namespace
