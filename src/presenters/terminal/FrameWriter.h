// Renders the PC's display for a terminal: the bytes that take a terminal from the frame it
// shows to the next one, writing only what changed. Pure: it produces bytes, the caller
// sends them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "presenters/terminal/Frame.h"
#include "presenters/terminal/TerminalTraits.h"

namespace presenters::terminal {

// The nearest colour of the xterm 256-colour cube and grey ramp (16-255), and of the 16
// ANSI colours (0-15, in SGR order: black, red, green, yellow, blue, magenta, cyan, white,
// then the bright ones), and of the eight a 16-colour terminal has for backgrounds (0-7).
int Nearest256(pc::Rgb c);
int Nearest16(pc::Rgb c);
int Nearest8(pc::Rgb c);

// What the writer may send beyond what every terminal of the traits takes.
struct WriterOptions {
    // REP (CSI n b): the glyph before it n more times. xterm, VTE, mlterm, foot and tmux
    // take it; rxvt-unicode, st, alacritty and the Linux console do not.
    bool repeats = false;
    friend bool operator==(const WriterOptions&, const WriterOptions&) = default;
};

class FrameWriter {
public:
    explicit FrameWriter(TerminalTraits traits, WriterOptions options = {}) : traits_(traits), options_(options) {}
    void SetOptions(WriterOptions options) { options_ = options; }
    const WriterOptions& options() const { return options_; }
    void SetTraits(TerminalTraits traits) { traits_ = traits; Invalidate(); }
    const TerminalTraits& traits() const { return traits_; }

    // Forget what the terminal shows, so the next frame is painted whole (after a resize,
    // a resume, a change of charset).
    void Invalidate() { known_ = false; }

    // Appends to `out` the bytes that take the terminal from the last frame rendered (or
    // from an unknown state) to `next`, and takes `next` as what the terminal now shows.
    // Appends nothing when nothing changed. Autowrap is kept off while painting, the
    // attributes are left reset and the cursor ends where the frame has it.
    void Render(const Frame& next, std::string& out);

    const Frame& shown() const { return shown_; }

private:
    // A cell as this terminal is told it: the glyph that goes out (a code point, or a CP437
    // byte) and the colours as the colour mode names them, so that a change the terminal
    // could not show is not sent.
    struct CellLook {
        // 0xRRGGBB, or a palette index; kAnyColour where nothing shows it (a blank's
        // foreground), so that a change of it alone is not sent.
        static constexpr std::uint32_t kAnyColour = 0xFFFFFFFE;
        std::uint32_t fg = 0, bg = 0;
        std::uint16_t glyph = 0;
        bool blink = false;
        friend bool operator==(const CellLook&, const CellLook&) = default;
    };
    // The attributes the terminal is writing with; kUnset after SGR 0 (its own colours). In
    // the 16-colour modes a foreground of 8-15 is the terminal's bold.
    struct Pen {
        static constexpr std::uint32_t kUnset = 0xFFFFFFFF;
        std::uint32_t fg = kUnset, bg = kUnset;
        bool blink = false;
    };

    CellLook LookOf(const FrameCell& cell) const;
    std::uint32_t ColourCode(pc::Rgb c, bool background) const;
    bool SixteenColours() const;
    bool PaletteMode() const;
    // Appends (when `out` is given) the bytes that write one cell with `pen`, and returns how
    // many they are; the same code prices a move against rewriting the cells it would skip.
    std::size_t WriteCell(Pen& pen, const CellLook& look, std::string* out) const;
    // The same for the SGR alone, before a glyph or (`erasing`) an erase that fills with it.
    std::size_t WritePen(Pen& pen, const CellLook& look, bool erasing, std::string* out) const;
    std::size_t GlyphLength(const CellLook& look) const;
    // A blank: a space whose foreground nobody sees, which an erase can stand for.
    static bool IsBlank(const CellLook& look);

    // The palette entries that differ from what the terminal holds, of those the frame shows
    // (`used`, by SGR index): an entry nobody sees waits until a cell shows it.
    void AppendPaletteChanges(const Frame& next, bool full, std::uint16_t used, std::string& out);

    // Where one frame's painting stands: the pen, the terminal's cursor (-1 where it is not
    // known), whether any cell went out.
    struct Painting {
        Pen pen;
        int row = -1, column = -1;
        bool painted = false;
    };
    // The screen's cells as the terminal is to be told them, row after row.
    using Looks = std::array<CellLook, Frame::kColumns * Frame::kRows>;
    // A run of changed cells in one row that look alike: from its first changed cell as far
    // as its last, or to the row's end when it gets there.
    struct Run {
        int row, column, length;
        bool toRowEnd;
    };

    // The steps of Render: the palette entries some cell shows (by SGR index); a whole frame's
    // start, the screen erased to its commonest blank where that pays; the runs that differ
    // from what the terminal shows (all cells when `whole`); then those runs painted twice,
    // row after row and colour after colour, and the shorter kept.
    std::uint16_t PaletteEntriesShown(const Looks& looks) const;
    void ClearScreen(const Looks& looks, Painting& p, std::string& out);
    void CollectRuns(const Looks& looks, bool whole);
    void PaintByRows(const Looks& looks, Painting& p, std::string& out);
    void PaintByColours(const Looks& looks, Painting& p, std::string& out);
    // A run of cells that look alike (`row` the looks of its row), written, repeated or erased
    // (returns how far the cursor moved); an erase (`sequence` its final, `count` its
    // parameter) in the pen of `look`; the way from the cursor to a cell about to be written.
    int WriteRun(Painting& p, const CellLook* row, int column, int run, bool toRowEnd, std::string& out) const;
    void EraseTo(Painting& p, const CellLook& look, std::string& out, const char* sequence, int count) const;
    void MoveTo(Painting& p, int row, int column, const CellLook* looks, std::string& out,
                const bool* pending = nullptr) const;
    // A run in colours of its own between two in the pen's colours -- the dot between two
    // words of a pattern -- costs a change of colours there and one back. Stepping over it
    // and writing all such runs of one colour together after the rows costs a move each
    // instead; whether that is shorter here, with `next` the look written after it.
    bool WorthDeferring(const Pen& pen, const CellLook& island, int run, const CellLook& next) const;

    TerminalTraits traits_;
    WriterOptions options_;
    Frame shown_{};
    std::array<CellLook, Frame::kColumns * Frame::kRows> shownLooks_{};
    bool known_ = false;
    // The palette entries as the terminal has them, by the PC's colour number.
    std::array<pc::Rgb, 16> terminalPalette_{};
    std::uint16_t terminalPaletteKnown_ = 0;
    // This frame's runs, and (by their place in it) those painting by rows stepped over, to
    // be written after the rows; kept between frames only for their room.
    std::vector<Run> runs_;
    std::vector<std::uint16_t> steppedOver_;
};

}  // namespace presenters::terminal
