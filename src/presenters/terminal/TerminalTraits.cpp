#include "presenters/terminal/TerminalTraits.h"

#include <cstdlib>

namespace pc::terminal {

namespace {

bool Has(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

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

ColourMode ColoursFromTerm(std::string_view term) {
    if (Has(term, "256color")) return ColourMode::Colour256;
    if (term == "linux") return ColourMode::LinuxPalette;
    if (StartsWith(term, "screen") || term == "ansi" || StartsWith(term, "vt") || term == "cons25" ||
        Has(term, "16color"))
        return ColourMode::Colour16;
    return ColourMode::TrueColour;
}

// CAN ends any escape or control string in progress and is ignored otherwise. A CP437
// caller's ANSI.SYS-style parser may draw it, so it gets only the ESC that begins the reset,
// which ends a half-sent CSI there.
constexpr char kCancel[] = "\x18";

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

TerminalTraits TraitsOf(const TerminalEnvironment& env, ProbeResult probe) {
    const bool linuxConsole = env.term == "linux";
    TerminalTraits t;
    t.colours = SaysTrueColour(env) ? ColourMode::TrueColour : ColoursFromTerm(env.term);
    // The Linux console takes UTF-8 whatever the locale says.
    t.charset = SaysUtf8(env.locale) || linuxConsole ? Charset::Utf8 : Charset::Cp437;
    if (probe.column == 2) t.charset = Charset::Utf8;
    const bool cp437Answer = probe.column == 4;
    if (cp437Answer) {
        // A CP437 caller is a bulletin-board client: 16 colours unless it said otherwise.
        t.charset = Charset::Cp437;
        if (!SaysTrueColour(env)) t.colours = ColourMode::Colour16;
    }
    // Private modes only where the terminal is known to be of the xterm family.
    const bool xtermClass = t.charset == Charset::Utf8 && !linuxConsole;
    t.synchronizedOutput = xtermClass;
    t.cursorStyle = xtermClass && probe.over;
    return t;
}

std::string_view TakeOverBytes(const TerminalTraits& traits) {
    // The PC's underline, blinking as the VGA's cursor does.
    return traits.cursorStyle ? "\x1b[3 q" : "";
}

void AppendRestoreBytes(const TerminalTraits& traits, std::string& bytes) {
    if (traits.charset != Charset::Cp437) bytes += kCancel;
    bytes += "\x1b[0m";
    if (traits.synchronizedOutput) bytes += "\x1b[?2026l";
    bytes += "\x1b[?7h\x1b[?25h";
    if (traits.cursorStyle) bytes += "\x1b[0 q";
    if (traits.colours == ColourMode::LinuxPalette) bytes += "\x1b]R";
}

}  // namespace pc::terminal
