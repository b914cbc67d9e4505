// Renders the PC's display for a terminal: the bytes that take a terminal from the frame it
// shows to the next one, writing only what changed. Pure: it produces bytes, the caller
// sends them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "presenters/terminal/Frame.h"
#include "presenters/terminal/TerminalTraits.h"

namespace presenters::terminal {

// The nearest colour of the xterm 256-colour cube and grey ramp (16-255), and of the 16
// ANSI colours (0-15, in SGR order: black, red, green, yellow, blue, magenta, cyan, white,
// then the bright ones), and of the eight a 16-colour terminal has for backgrounds (0-7).
int Nearest256(pc::Rgb c);
int Nearest16(pc::Rgb c);
int Nearest8(pc::Rgb c);

class FrameWriter {
public:
    explicit FrameWriter(TerminalTraits traits) : traits_(traits) {}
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
    using RowLooks = std::array<CellLook, Frame::kColumns>;
    using RowChanges = std::array<bool, Frame::kColumns>;

    // The steps of Render: the palette entries some cell shows (by SGR index); one row's
    // changed cells; the column from which a row's blank tail is erased instead of written
    // (kColumns for none); the way from the cursor to a cell about to be written.
    std::uint16_t PaletteEntriesShown(const Frame& next) const;
    void PaintRow(const Frame& next, int row, bool full, Painting& p, std::string& out);
    int ErasedTail(const RowLooks& looks, RowChanges& changed) const;
    void MoveTo(Painting& p, int row, int column, const RowLooks& looks, std::string& out) const;

    TerminalTraits traits_;
    Frame shown_{};
    std::array<CellLook, Frame::kColumns * Frame::kRows> shownLooks_{};
    bool known_ = false;
    // The palette entries as the terminal has them, by the PC's colour number.
    std::array<pc::Rgb, 16> terminalPalette_{};
    std::uint16_t terminalPaletteKnown_ = 0;
};

}  // namespace presenters::terminal
