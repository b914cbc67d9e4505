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

// What each known terminal is known to do. A terminal is named by its XTVERSION answer (the
// text's start, lower case) or by its secondary device attributes (the type number, and the
// version where the type is shared).
struct KnownTerminal {
    TerminalKind kind;
    const char* versionPrefix;
    int secondaryType, secondaryVersion;  // -1: any
    bool trueColour, cursorStyle, growsWindow;
    // Takes OSC 4 settings as well as answering the query: Konsole 22.12 answers with its
    // own colours and ignores every setting, which left its scheme's colours on our picture.
    bool setsPalette;
    bool drawsCancel;
};

// xterm grows only with its window operations allowed, and ignores the request otherwise;
// Konsole sets its pty's size and keeps its window, so it is never asked, and draws CAN.
constexpr KnownTerminal kKnownTerminals[] = {
    {TerminalKind::XtermJs, "xterm.js", 0, 276, true, true, false, true, false},
    {TerminalKind::Xterm, "xterm(", 41, -1, true, true, true, true, false},
    {TerminalKind::Vte, "vte(", 65, -1, true, true, true, true, false},
    {TerminalKind::Konsole, "konsole", 0, 115, true, true, false, false, true},
    {TerminalKind::Konsole, "konsole", 1, 115, true, true, false, false, true},
    {TerminalKind::Kitty, "kitty(", 1, 4000, true, true, false, true, false},
    {TerminalKind::Mlterm, "mlterm(", 24, -1, true, true, true, true, false},
    {TerminalKind::Tmux, "tmux ", 84, -1, true, true, false, true, false},
    {TerminalKind::Screen, "screen", 83, -1, false, false, false, true, false},
    {TerminalKind::WezTerm, "wezterm ", -1, -1, true, true, false, true, false},
    {TerminalKind::Foot, "foot(", -1, -1, true, true, false, true, false},
};

const KnownTerminal* Known(TerminalKind kind) {
    for (const KnownTerminal& k : kKnownTerminals) {
        if (k.kind == kind) return &k;
    }
    return nullptr;
}

// The probe and its parts. Row 3 keeps the cursor report apart from any key's sequence; the
// palette query asks for entry 1 and ends with ST, which the answer repeats.
constexpr char kProbeWithPalette[] =
    "\x1b[3;1H\xE2\x94\x80\x1b[6n"
    "\x1b[>0q\x1b[>c"
    "\x1b]4;1;?\x1b\\"
    "\x1b[c";
constexpr char kProbeWithoutPalette[] =
    "\x1b[3;1H\xE2\x94\x80\x1b[6n"
    "\x1b[>0q\x1b[>c"
    "\x1b[c";

constexpr char kCancel[] = "\x18";
// ST: ends a control string cut short, and a CSI too (its ESC starts anew), where CAN is not
// taken (mlterm draws the rest of a CSI after it, as text) or must not be sent.
constexpr char kStringTerminator[] = "\x1b\\";
// The 16 entries our picture sets, named: mlterm 3.9 does not end a bare OSC 104 at its ST
// and swallows what follows, the shell's next output included.
constexpr char kPaletteBack[] = "\x1b]104;0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15\x1b\\";

}  // namespace

TerminalEnvironment TerminalEnvironment::FromProcess() {
    TerminalEnvironment env;
    env.term = Variable("TERM");
    env.colorterm = Variable("COLORTERM");
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        env.locale = Variable(name);
        if (!env.locale.empty()) break;
    }
    return env;
}

std::string_view ProbeBytes(const TerminalEnvironment& env) {
    return env.term == "linux" ? kProbeWithoutPalette : kProbeWithPalette;
}

TerminalKind KindOf(const TerminalEnvironment& env, const ProbeResult& probe) {
    // The name a terminal gives itself first: a multiplexer or a derived terminal may answer
    // the attributes as the terminal it imitates.
    if (!probe.version.empty()) {
        for (const KnownTerminal& k : kKnownTerminals) {
            if (StartsWithNoCase(probe.version, k.versionPrefix)) return k.kind;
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
    const bool setsPalette = known == nullptr || known->setsPalette;
    if (xtermClass && probe.palette && setsPalette) t.colours = ColourMode::IndexedPalette;
    t.synchronizedOutput = xtermClass;
    t.cursorStyle = xtermClass && probe.over && probe.acknowledged && known != nullptr && known->cursorStyle;
    t.growsWindow = xtermClass && known != nullptr && known->growsWindow;
    t.acknowledges = probe.acknowledged;
    t.drawsCancel = known != nullptr && known->drawsCancel;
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
    if (traits.cursorStyle) bytes += "\x1b[0 q";
    if (traits.colours == ColourMode::LinuxPalette) bytes += "\x1b]R";
    if (traits.colours == ColourMode::IndexedPalette) bytes += kPaletteBack;
}

}  // namespace presenters::terminal
