// Everything learned about the terminal, in one place: what the environment says of it and
// what it answered to the start-up probe, as data the rest of the backend reads. Pure: the
// environment is handed in, so every kind of terminal can be tried from a table.
#pragma once

#include <string>
#include <string_view>

namespace pc::terminal {

// LinuxPalette: the Linux console's 16 colours, reprogrammed (ESC ] P) to what the DAC shows,
// so a fade is a few bytes of palette a step instead of a repaint, and is seen at every
// level rather than in the two or three steps 16 fixed colours could show.
enum class ColourMode { TrueColour, Colour256, Colour16, LinuxPalette };
enum class Charset { Utf8, Cp437 };

struct TerminalTraits {
    ColourMode colours = ColourMode::TrueColour;
    Charset charset = Charset::Utf8;
    bool synchronizedOutput = false;  // wrap frames in DEC mode 2026
    // Takes DECSCUSR (CSI n SP q), so the visible cursor can be the PC's underline. Known
    // only once the probe is over: a CP437 caller must not be sent it.
    bool cursorStyle = false;
    friend bool operator==(const TerminalTraits&, const TerminalTraits&) = default;
};

// What every terminal program reads about its terminal.
struct TerminalEnvironment {
    std::string term;
    std::string colorterm;
    std::string locale;  // the first of LC_ALL, LC_CTYPE and LANG that is set and not empty

    static TerminalEnvironment FromProcess();
};

// The character-set probe: a glyph whose UTF-8 form is three bytes, then a cursor-position
// request. A UTF-8 terminal reports column 2, a CP437 one column 4.
struct ProbeResult {
    bool over = false;  // answered, or given up on
    int column = 0;     // the column reported; 0 when nothing came
};

TerminalTraits TraitsOf(const TerminalEnvironment& env, ProbeResult probe);

// Sent when the terminal is taken (and taken again after a stop).
std::string_view TakeOverBytes(const TerminalTraits& traits);
// Sent on every way out: attributes reset, autowrap on, cursor shown in the terminal's own
// shape, synchronized output ended, palette back. It begins by cancelling any sequence a
// dropped frame may have left half-sent, so the shell's next output is not swallowed.
// Appended to `out`, so a way out that has room reserved allocates nothing.
void AppendRestoreBytes(const TerminalTraits& traits, std::string& out);

}  // namespace pc::terminal
