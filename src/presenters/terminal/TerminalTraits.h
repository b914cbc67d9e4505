// Everything learned about the terminal, in one place: what the environment says of it and
// what it answered to the start-up probe, as data the rest of the backend reads. Pure: the
// environment and the answers are handed in, so every kind of terminal can be tried from a
// table.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "presenters/terminal/ProbeResult.h"

namespace presenters::terminal {

// LinuxPalette: the Linux console's 16 colours, reprogrammed (ESC ] P) to what the DAC shows,
// so a fade is a few bytes of palette a step instead of a repaint, and is seen at every
// level rather than in the two or three steps 16 fixed colours could show.
// IndexedPalette: the same through OSC 4, for terminals that answered the palette queries and
// showed, set and read back, that they take settings; the palette comes back as it was read.
enum class ColourMode { TrueColour, Colour256, Colour16, LinuxPalette, IndexedPalette };
enum class Charset { Utf8, Cp437 };

// The terminals whose ways are known, from what they say of themselves.
enum class TerminalKind {
    Unknown, Xterm, Vte, Konsole, Kitty, Mlterm, Tmux, Screen, XtermJs, WezTerm, Foot, Putty, Zutty, SyncTerm
};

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
    // Takes REP (CSI n b), the glyph before it repeated: a run of like cells costs a few bytes.
    bool repeats = false;
    // The cursor's style as the terminal reported it, given back on the way out; -1 where it
    // did not say (then the terminal's default, ESC [ 0 q).
    int cursorShape = -1;
    // In IndexedPalette, the 16 entries as the probe read them, by SGR index.
    std::array<std::string, kPaletteEntries> palette{};
    TerminalKind kind = TerminalKind::Unknown;
    friend bool operator==(const TerminalTraits&, const TerminalTraits&) = default;
};

// What every terminal program reads about its terminal.
struct TerminalEnvironment {
    std::string term;
    std::string colorterm;
    std::string locale;  // the first of LC_ALL, LC_CTYPE and LANG that is set and not empty
    // ZUTTY_VERSION: zutty names itself in its environment alone.
    std::string zuttyVersion{};

    static TerminalEnvironment FromProcess();
};

// The probe's palette queries and DECRQSS are left out where the terminal is known to take
// them for its own (the Linux console, whose ESC ] P sets its palette).
bool ProbeAsksPalette(const TerminalEnvironment& env);
// Whether the palette trial is worth making: a terminal known to ignore palette settings is
// spared it. The table only shortens the proof: no terminal gets the palette path untried.
bool PaletteTrialWorthwhile(const TerminalEnvironment& env, const ProbeResult& probe);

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
// The palette's 16 settings and OSC 104 make most of it.
constexpr std::size_t kMaxRestoreBytes = 1024;

}  // namespace presenters::terminal
