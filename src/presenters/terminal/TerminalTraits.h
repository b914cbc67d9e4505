// Everything learned about the terminal, in one place: what the environment says of it and
// what it answered to the start-up probe, as data the rest of the backend reads. Pure: the
// environment and the answers are handed in, so every kind of terminal can be tried from a
// table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace presenters::terminal {

// LinuxPalette: the Linux console's 16 colours, reprogrammed (ESC ] P) to what the DAC shows,
// so a fade is a few bytes of palette a step instead of a repaint, and is seen at every
// level rather than in the two or three steps 16 fixed colours could show.
// IndexedPalette: the same through OSC 4, for terminals that answered a palette query; the
// terminal's own palette comes back with OSC 104.
enum class ColourMode { TrueColour, Colour256, Colour16, LinuxPalette, IndexedPalette };
enum class Charset { Utf8, Cp437 };

// The terminals whose ways are known, from what they say of themselves.
enum class TerminalKind { Unknown, Xterm, Vte, Konsole, Kitty, Mlterm, Tmux, Screen, XtermJs, WezTerm, Foot };

struct TerminalTraits {
    ColourMode colours = ColourMode::TrueColour;
    Charset charset = Charset::Utf8;
    bool synchronizedOutput = false;  // wrap frames in DEC mode 2026
    // Takes DECSCUSR (CSI n SP q), so the visible cursor can be the PC's underline. Known
    // only once the probe is over, and only of terminals known to take it: others draw the
    // final "q".
    bool cursorStyle = false;
    // Answers a device-attributes request in turn with the rest of its input, so each frame
    // can be followed by one and the next frame waits until the caller has read this one.
    bool acknowledges = false;
    // Grows its window when asked to be 80 x 25 (some set their pty's size and keep the
    // small window, leaving a cut-off screen in place of the notice).
    bool growsWindow = false;
    // Draws CAN as a shaded block where others cancel the sequence under way with it.
    bool drawsCancel = false;
    TerminalKind kind = TerminalKind::Unknown;
    friend bool operator==(const TerminalTraits&, const TerminalTraits&) = default;
};

// What every terminal program reads about its terminal.
struct TerminalEnvironment {
    std::string term;
    std::string colorterm;
    std::string locale;  // the first of LC_ALL, LC_CTYPE and LANG that is set and not empty

    static TerminalEnvironment FromProcess();
};

// The start-up probe: a glyph whose UTF-8 form is three bytes and a cursor-position request
// (a UTF-8 terminal reports column 2, a CP437 one column 4), the terminal's name and version
// (XTVERSION), its secondary device attributes, a palette query, and last the primary device
// attributes, which every terminal that answers at all answers after all the rest.
struct ProbeResult {
    bool over = false;          // answered, or given up on
    int column = 0;             // the column reported; 0 when nothing came
    bool acknowledged = false;  // the primary device attributes came back
    std::string version;        // XTVERSION's text, "XTerm(388)"; empty when none came
    int secondaryType = -1;     // the secondary attributes' first two numbers; -1 when none
    int secondaryVersion = -1;
    bool palette = false;       // the palette query was answered
};

// The bytes of the probe; the palette query is left out where the terminal is known to print
// it (the Linux console, which has its own palette sequence).
std::string_view ProbeBytes(const TerminalEnvironment& env);

TerminalKind KindOf(const TerminalEnvironment& env, const ProbeResult& probe);
TerminalTraits TraitsOf(const TerminalEnvironment& env, const ProbeResult& probe);

// Sent when the terminal is taken (and taken again after a stop).
std::string_view TakeOverBytes(const TerminalTraits& traits);
// Sent on every way out: attributes reset, autowrap on, cursor shown in the terminal's own
// shape, synchronized output ended, palette back. `cut` says our output stopped in the middle
// of a sequence (a stuck terminal's queue dropped): then it begins by ending that sequence,
// so the shell's next output is not swallowed -- and only then, as some terminals draw the
// CAN that does it. Appended to `out`, so a way out that has room reserved allocates
// nothing.
void AppendRestoreBytes(const TerminalTraits& traits, bool cut, std::string& out);
// Room enough for the longest restore: the crash handler keeps its copy in a fixed buffer.
constexpr std::size_t kMaxRestoreBytes = 128;

}  // namespace presenters::terminal
