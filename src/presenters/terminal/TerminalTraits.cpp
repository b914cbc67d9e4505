#include "presenters/terminal/TerminalTraits.h"

#include <cctype>
#include <cstdlib>

namespace presenters::terminal {

namespace {

bool Has(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool SaysTrueColour(const TerminalEnvironment& env) {
    return Has(env.colorterm, "truecolor") || Has(env.colorterm, "24bit");
}

bool SaysUtf8(std::string_view locale) {
    return Has(locale, "UTF-8") || Has(locale, "utf8") || Has(locale, "UTF8") || Has(locale, "utf-8");
}

// TERM=xterm and other names of no sure depth get the 16 colours every terminal has: a
// terminal that does not speak 38;2 reads its numbers as attributes of their own.
ColourMode ColoursFromTerm(std::string_view term) {
    if (Has(term, "256color")) return ColourMode::Colour256;
    if (term == "linux") return ColourMode::LinuxPalette;
    return ColourMode::Colour16;
}

// What each known terminal is known to do, where it differs from the defaults below, with
// the version each of those ways was seen in. A terminal is named by its XTVERSION answer
// (the text's start, lower case) or by its secondary device attributes (the type number, and
// the version where the type is shared). Only a shortcut: what can be asked is asked.
struct KnownTerminal {
    TerminalKind kind = TerminalKind::Unknown;
    const char* versionPrefix = "";
    int secondaryType = -1, secondaryVersion = -1;  // -1: any
    bool trueColour = true;
    bool cursorStyle = true;
    // Grows its window when asked to be 80 x 25.
    bool growsWindow = false;
    // Answers the palette queries but ignores every setting, so the trial is not made.
    bool ignoresPaletteSettings = false;
    // Draws CAN as a glyph where others cancel the sequence under way with it.
    bool drawsCancel = false;
    // Takes REP, seen drawing a run of like cells from one glyph and CSI n b.
    bool repeats = false;
    // The version the ways above were seen in.
    const char* seenIn = "";
};

constexpr KnownTerminal kKnownTerminals[] = {
    {.kind = TerminalKind::XtermJs, .versionPrefix = "xterm.js", .secondaryType = 0, .secondaryVersion = 276,
     .seenIn = "xterm.js 5.3"},
    // Grows only with its window operations allowed, and ignores the request otherwise.
    {.kind = TerminalKind::Xterm, .versionPrefix = "xterm(", .secondaryType = 41, .growsWindow = true,
     .repeats = true, .seenIn = "xterm 379, 388"},
    {.kind = TerminalKind::Vte, .versionPrefix = "vte(", .secondaryType = 65, .growsWindow = true,
     .seenIn = "VTE 0.70 (7000), 0.76 (7600)"},
    // Sets its pty's size and keeps its window, so it is never asked to grow; answers the
    // palette queries with its scheme's colours and ignores every setting; draws CAN.
    {.kind = TerminalKind::Konsole, .versionPrefix = "konsole", .secondaryType = 0, .secondaryVersion = 115,
     .ignoresPaletteSettings = true, .drawsCancel = true, .seenIn = "Konsole 22.12"},
    {.kind = TerminalKind::Konsole, .versionPrefix = "konsole", .secondaryType = 1, .secondaryVersion = 115,
     .ignoresPaletteSettings = true, .drawsCancel = true, .seenIn = "Konsole 22.12"},
    {.kind = TerminalKind::Kitty, .versionPrefix = "kitty(", .secondaryType = 1, .secondaryVersion = 4000,
     .seenIn = "kitty 0.26"},
    // Swallows what follows a bare OSC 104 (see AppendPaletteBack).
    {.kind = TerminalKind::Mlterm, .versionPrefix = "mlterm(", .secondaryType = 24, .growsWindow = true,
     .seenIn = "mlterm 3.9"},
    {.kind = TerminalKind::Tmux, .versionPrefix = "tmux ", .secondaryType = 84, .seenIn = "tmux 3.3a"},
    {.kind = TerminalKind::Screen, .versionPrefix = "screen", .secondaryType = 83, .trueColour = false,
     .cursorStyle = false, .seenIn = "GNU screen 4.9"},
    {.kind = TerminalKind::WezTerm, .versionPrefix = "wezterm ", .seenIn = "WezTerm 20230712"},
    {.kind = TerminalKind::Foot, .versionPrefix = "foot(", .seenIn = "foot 1.13, 1.16"},
    // PuTTY and pterm: 24-bit SGR whatever TERM says (TERM=xterm by default); its palette
    // answers the queries and ignores every setting, which the trial finds. No cursor style
    // seen taken.
    {.kind = TerminalKind::Putty, .secondaryType = 0, .secondaryVersion = 136, .cursorStyle = false,
     .seenIn = "pterm 0.78"},
    // Named by ZUTTY_VERSION alone; 24-bit SGR shown exactly, its palette settings ignored.
    {.kind = TerminalKind::Zutty, .cursorStyle = false, .seenIn = "zutty 0.14"},
    // SyncTERM names its emulation in its primary attributes (CSI = 67;84;101;114;109;rev c):
    // a CP437 board client of 16 colours, no xterm modes. From its CTerm documentation.
    {.kind = TerminalKind::SyncTerm, .versionPrefix = "cterm(", .trueColour = false, .cursorStyle = false,
     .seenIn = "SyncTERM's CTerm documentation"},
};

const KnownTerminal* Known(TerminalKind kind) {
    for (const KnownTerminal& k : kKnownTerminals) {
        if (k.kind == kind) return &k;
    }
    return nullptr;
}

constexpr char kCancel[] = "\x18";
// ST: ends a control string cut short, and a CSI too (its ESC starts anew), where CAN is not
// taken (mlterm draws the rest of a CSI after it, as text) or must not be sent.
constexpr char kStringTerminator[] = "\x1b\\";
}  // namespace

TerminalEnvironment TerminalEnvironment::FromProcess() {
    TerminalEnvironment env;
    env.term = Variable("TERM");
    env.colorterm = Variable("COLORTERM");
    env.zuttyVersion = Variable("ZUTTY_VERSION");
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        env.locale = Variable(name);
        if (!env.locale.empty()) break;
    }
    return env;
}

bool ProbeAsksPalette(const TerminalEnvironment& env) { return env.term != "linux"; }

bool PaletteTrialWorthwhile(const TerminalEnvironment& env, const ProbeResult& probe) {
    const KnownTerminal* known = Known(KindOf(env, probe));
    return ProbeAsksPalette(env) && probe.paletteAnswered() && probe.column != 4 &&
           (known == nullptr || !known->ignoresPaletteSettings);
}

TerminalKind KindOf(const TerminalEnvironment& env, const ProbeResult& probe) {
    // The name a terminal gives itself first: a multiplexer or a derived terminal may answer
    // the attributes as the terminal it imitates.
    if (!probe.version.empty()) {
        for (const KnownTerminal& k : kKnownTerminals) {
            if (*k.versionPrefix != '\0' && StartsWithNoCase(probe.version, k.versionPrefix)) return k.kind;
        }
    }
    if (probe.secondaryType >= 0) {
        for (const KnownTerminal& k : kKnownTerminals) {
            if (k.secondaryType == probe.secondaryType &&
                (k.secondaryVersion < 0 || k.secondaryVersion == probe.secondaryVersion))
                return k.kind;
        }
    }
    if (env.term == "xterm-kitty") return TerminalKind::Kitty;
    // Last: a terminal started from zutty's shell inherits the variable.
    if (!env.zuttyVersion.empty()) return TerminalKind::Zutty;
    return TerminalKind::Unknown;
}

TerminalTraits TraitsOf(const TerminalEnvironment& env, const ProbeResult& probe) {
    const bool linuxConsole = env.term == "linux";
    TerminalTraits t;
    t.kind = KindOf(env, probe);
    const KnownTerminal* known = Known(t.kind);
    const bool knownTrueColour = known != nullptr && known->trueColour;
    t.colours = SaysTrueColour(env) || knownTrueColour ? ColourMode::TrueColour : ColoursFromTerm(env.term);
    // The Linux console takes UTF-8 whatever the locale says.
    t.charset = SaysUtf8(env.locale) || linuxConsole ? Charset::Utf8 : Charset::Cp437;
    if (probe.column == 2) t.charset = Charset::Utf8;
    // Nothing answered and the name is xterm's: a web terminal (shellinabox, whose own
    // services start without a locale) far more often than a board's caller, which answers
    // the cursor report. Taken for CP437 it showed every line drawing as Latin letters.
    if (probe.over && probe.column == 0 && env.term.starts_with("xterm")) t.charset = Charset::Utf8;
    const bool cp437Answer = probe.column == 4;
    if (cp437Answer) {
        // A CP437 caller is a bulletin-board client: 16 colours unless it said otherwise.
        t.charset = Charset::Cp437;
        if (!SaysTrueColour(env)) t.colours = ColourMode::Colour16;
    }
    // Private modes only where the terminal is known to be of the xterm family.
    const bool xtermClass = t.charset == Charset::Utf8 && !linuxConsole;
    // The palette path only where a setting was seen to take.
    if (xtermClass && probe.paletteProof == PaletteProof::Takes && probe.paletteAnswered()) {
        t.colours = ColourMode::IndexedPalette;
        t.palette = probe.palette;
    }
    t.synchronizedOutput = xtermClass;
    // A terminal that reports its cursor's style takes it set; else only one known to.
    const bool reportsCursor = probe.cursorShape >= 0;
    t.cursorStyle = xtermClass && probe.over && probe.acknowledged &&
                    (reportsCursor || (known != nullptr && known->cursorStyle));
    if (t.cursorStyle) t.cursorShape = probe.cursorShape;
    t.growsWindow = xtermClass && known != nullptr && known->growsWindow;
    t.acknowledges = probe.acknowledged;
    t.drawsCancel = known != nullptr && known->drawsCancel;
    t.repeats = xtermClass && known != nullptr && known->repeats;
    return t;
}

std::string_view TakeOverBytes(const TerminalTraits& traits) {
    // The PC's underline, blinking as the VGA's cursor does.
    return traits.cursorStyle ? "\x1b[3 q" : "";
}

void AppendRestoreBytes(const TerminalTraits& traits, bool cut, std::string& bytes) {
    // CAN ends any escape or control string in progress, and ST whatever a terminal that
    // does not take CAN still holds open. A CP437 caller's ANSI.SYS-style parser may draw
    // either, so it gets only the ESC that begins the reset, which ends a half-sent CSI
    // there; the Linux console takes CAN and has no strings for ST to end.
    if (cut && traits.charset != Charset::Cp437) {
        if (!traits.drawsCancel) bytes += kCancel;
        if (traits.colours != ColourMode::LinuxPalette) bytes += kStringTerminator;
    }
    bytes += "\x1b[0m";
    if (traits.synchronizedOutput) bytes += "\x1b[?2026l";
    bytes += "\x1b[?7h\x1b[?25h";
    if (traits.cursorStyle) {
        // As it was where the terminal said; its own default where it did not.
        bytes += "\x1b[";
        bytes += static_cast<char>('0' + (traits.cursorShape >= 0 ? traits.cursorShape : 0));
        bytes += " q";
    }
    if (traits.colours == ColourMode::LinuxPalette) bytes += "\x1b]R";
    if (traits.colours == ColourMode::IndexedPalette) AppendPaletteBack(traits.palette, bytes);
}

}  // namespace presenters::terminal
