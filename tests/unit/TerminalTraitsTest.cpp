// What the backend makes of a terminal from its environment and its answers to the probe,
// and the bytes it takes the terminal over and gives it back with.
#include <gtest/gtest.h>

#include <string>

#include "presenters/terminal/TerminalTraits.h"

namespace {

using namespace presenters::terminal;

std::string RestoreBytes(const TerminalTraits& traits, bool cut = false) {
    std::string bytes;
    AppendRestoreBytes(traits, cut, bytes);
    return bytes;
}

// The probe's answers: the cursor report's column, then what else came back.
ProbeResult Answered(int column, std::string version = "", int type = -1, int typeVersion = -1,
                     bool palette = false) {
    ProbeResult p;
    p.over = true;
    p.column = column;
    p.acknowledged = true;
    p.version = std::move(version);
    p.secondaryType = type;
    p.secondaryVersion = typeVersion;
    p.palette = palette;
    return p;
}

const ProbeResult kPending{};
const ProbeResult kNoAnswer = [] {
    ProbeResult p;
    p.over = true;
    return p;
}();
// A cursor report and the device attributes, nothing that names the terminal.
const ProbeResult kUtf8Answer = Answered(2);
const ProbeResult kCp437Answer = Answered(4);

struct TraitsCase {
    const char* what;
    TerminalEnvironment env;
    ProbeResult probe;
    ColourMode colours;
    Charset charset;
    bool synchronizedOutput, cursorStyle, acknowledges, growsWindow;
};

TEST(TerminalTraits, FromTheEnvironmentAndTheProbe) {
    using enum ColourMode;
    using enum Charset;
    const TraitsCase cases[] = {
        {"truecolour said, answered but unnamed: no cursor style", {"xterm-256color", "truecolor", "C.UTF-8"},
         kUtf8Answer, TrueColour, Utf8, true, false, true, false},
        {"before the answers", {"xterm-256color", "truecolor", "C.UTF-8"}, kPending, TrueColour, Utf8, true, false,
         false, false},
        {"24bit says truecolour too", {"xterm", "24bit", "en_US.utf8"}, kNoAnswer, TrueColour, Utf8, true, false,
         false, false},
        {"256 colours from TERM", {"xterm-256color", "", "C.UTF-8"}, kNoAnswer, Colour256, Utf8, true, false, false,
         false},
        // shellinabox: TERM=xterm, nothing answered. Its SGR parser does not take 38;2.
        {"TERM=xterm and no other sign: 16 colours", {"xterm", "", "C.UTF-8"}, kNoAnswer, Colour16, Utf8, true, false,
         false, false},
        {"a TERM nobody knows: 16 colours", {"foot-extra", "", "C.UTF-8"}, kNoAnswer, Colour16, Utf8, true, false,
         false, false},
        {"xterm by name: truecolour, cursor style, grows", {"xterm", "", "C.UTF-8"}, Answered(2, "XTerm(388)"),
         TrueColour, Utf8, true, true, true, true},
        {"VTE by its attributes", {"xterm-256color", "", "C.UTF-8"}, Answered(2, "", 65, 7600), TrueColour, Utf8,
         true, true, true, true},
        {"Konsole by its attributes: never asked to grow", {"xterm-256color", "", "C.UTF-8"},
         Answered(2, "", 1, 115), TrueColour, Utf8, true, true, true, false},
        {"tmux names itself over the attributes it gives", {"tmux-256color", "", "C.UTF-8"},
         Answered(2, "tmux 3.3a", 84, 0), TrueColour, Utf8, true, true, true, false},
        {"GNU screen: 16 colours, no cursor style", {"screen", "", "en_GB.UTF-8"}, Answered(2, "", 83, 40900),
         Colour16, Utf8, true, false, true, false},
        {"a palette answer: its 16 entries are ours", {"xterm-256color", "truecolor", "C.UTF-8"},
         Answered(2, "XTerm(388)", 41, 388, true), IndexedPalette, Utf8, true, true, true, true},
        // Konsole 22.12 answers the query with its scheme's colours and ignores every setting.
        {"Konsole's palette answer: it keeps its own colours, so truecolour", {"xterm-256color", "", "C.UTF-8"},
         Answered(2, "Konsole 22.12.3", 1, 115, true), TrueColour, Utf8, true, true, true, false},
        {"mlterm's palette answer: its entries are ours", {"xterm", "", "en_US.UTF-8"},
         Answered(2, "", 24, 279, true), IndexedPalette, Utf8, true, true, true, true},
        {"the Linux console: its palette, UTF-8 whatever the locale, no private modes", {"linux", "", "C"},
         kUtf8Answer, LinuxPalette, Utf8, false, false, true, false},
        {"a locale without UTF-8 guesses CP437", {"ansi", "", "C"}, kNoAnswer, Colour16, Cp437, false, false, false,
         false},
        {"no locale at all guesses CP437", {"xterm", "", ""}, kPending, Colour16, Cp437, false, false, false, false},
        {"no locale and no answer from an xterm by name: a web terminal, UTF-8", {"xterm", "", ""}, kNoAnswer,
         Colour16, Utf8, true, false, false, false},
        {"no locale and no answer from another name keeps the CP437 guess", {"ansi", "", ""}, kNoAnswer, Colour16,
         Cp437, false, false, false, false},
        {"a CP437 answer: a board's caller, 16 colours, nothing private", {"xterm-256color", "", "C.UTF-8"},
         Answered(4, "", -1, -1, true), Colour16, Cp437, false, false, true, false},
        {"a CP437 caller that says truecolour keeps it", {"xterm", "truecolor", "C.UTF-8"}, kCp437Answer, TrueColour,
         Cp437, false, false, true, false},
        {"a UTF-8 answer overrules the locale", {"xterm-256color", "", "C"}, kUtf8Answer, Colour256, Utf8, true,
         false, true, false},
    };
    for (const TraitsCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TerminalTraits t = TraitsOf(c.env, c.probe);
        EXPECT_EQ(t.colours, c.colours);
        EXPECT_EQ(t.charset, c.charset);
        EXPECT_EQ(t.synchronizedOutput, c.synchronizedOutput);
        EXPECT_EQ(t.cursorStyle, c.cursorStyle);
        EXPECT_EQ(t.acknowledges, c.acknowledges);
        EXPECT_EQ(t.growsWindow, c.growsWindow);
    }
}

TEST(TerminalTraits, KnownByNameFirstThenByAttributes) {
    struct KindCase {
        ProbeResult probe;
        TerminalKind kind;
    };
    const TerminalEnvironment env{"xterm-256color", "", "C.UTF-8"};
    const KindCase cases[] = {
        {Answered(2, "XTerm(388)"), TerminalKind::Xterm},
        {Answered(2, "xterm.js(5.3.0)", 0, 276), TerminalKind::XtermJs},
        {Answered(2, "", 0, 276), TerminalKind::XtermJs},
        {Answered(2, "kitty(0.26.5)", 1, 4000), TerminalKind::Kitty},
        {Answered(2, "", 1, 4000), TerminalKind::Kitty},
        {Answered(2, "", 24, 279), TerminalKind::Mlterm},
        {Answered(2, "", 0, 115), TerminalKind::Konsole},
        {Answered(2, "", 0, 10), TerminalKind::Unknown},
        {Answered(2, "WezTerm 20230712", 1, 277), TerminalKind::WezTerm},
        {Answered(2, "foot(1.16.2)", 1, 11602), TerminalKind::Foot},
        {Answered(2, "SomethingNew 1.0"), TerminalKind::Unknown},
        {kNoAnswer, TerminalKind::Unknown},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.probe.version + " " + std::to_string(c.probe.secondaryType));
        EXPECT_EQ(KindOf(env, c.probe), c.kind);
    }
}

TEST(TerminalTraits, TheCursorStyleIsSetAndGivenBackOnlyWhereItIsKnown) {
    const TerminalTraits xterm = TraitsOf({"xterm-256color", "truecolor", "C.UTF-8"}, Answered(2, "XTerm(388)"));
    EXPECT_EQ(TakeOverBytes(xterm), "\x1b[3 q");
    EXPECT_NE(RestoreBytes(xterm).find("\x1b[0 q"), std::string::npos);
    const TerminalTraits others[] = {
        TraitsOf({"xterm-256color", "", "C.UTF-8"}, kCp437Answer),
        TraitsOf({"linux", "", "C.UTF-8"}, kUtf8Answer),
        TraitsOf({"xterm-256color", "", "C.UTF-8"}, kPending),
        TraitsOf({"xterm", "", "C.UTF-8"}, kNoAnswer),
        TraitsOf({"xterm", "", "C.UTF-8"}, kUtf8Answer),
    };
    for (const TerminalTraits& t : others) {
        EXPECT_EQ(TakeOverBytes(t), "");
        EXPECT_EQ(RestoreBytes(t).find(" q"), std::string::npos);
    }
}

TEST(TerminalTraits, TheRestoreCancelsOnlyACutSequenceThenPutsEveryModeBack) {
    struct RestoreCase {
        const char* what;
        TerminalTraits traits;
        bool cut;
        std::string expected;
    };
    const TerminalTraits xterm = TraitsOf({"xterm-256color", "truecolor", "C.UTF-8"}, Answered(2, "XTerm(388)"));
    const TerminalTraits cp437 = TraitsOf({"ansi", "", "C"}, kCp437Answer);
    const RestoreCase cases[] = {
        {"xterm, an ordinary end: no CAN for a terminal to draw", xterm, false,
         "\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h\x1b[0 q"},
        // ST too: mlterm does not cancel a CSI on CAN and draws its rest after the reset.
        {"xterm after a cut frame", xterm, true, "\x18\x1b\\\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h\x1b[0 q"},
        {"Konsole after a cut: ST alone, as it draws CAN",
         TraitsOf({"xterm-256color", "", "C.UTF-8"}, Answered(2, "Konsole 22.12.3", 1, 115, true)), true,
         "\x1b\\\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h\x1b[0 q"},
        {"Konsole, an ordinary end", TraitsOf({"xterm-256color", "", "C.UTF-8"}, Answered(2, "Konsole 22.12.3")),
         false, "\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h\x1b[0 q"},
        {"an unnamed terminal", TraitsOf({"xterm", "", "C.UTF-8"}, kNoAnswer), false,
         "\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h"},
        {"the Linux console, its palette reset too", TraitsOf({"linux", "", "C.UTF-8"}, kUtf8Answer), false,
         "\x1b[0m\x1b[?7h\x1b[?25h\x1b]R"},
        {"the Linux console after a cut: CAN, which it takes", TraitsOf({"linux", "", "C.UTF-8"}, kUtf8Answer), true,
         "\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b]R"},
        // Each entry named: mlterm swallows what follows a bare OSC 104, the shell's output.
        {"a palette set through OSC 4 comes back with OSC 104, its entries named",
         TraitsOf({"xterm-256color", "", "C.UTF-8"}, Answered(2, "XTerm(388)", 41, 388, true)), true,
         "\x18\x1b\\\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h\x1b[0 q\x1b]104;0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15\x1b\\"},
        // CAN would be drawn by an ANSI.SYS-style client; its ESC alone ends a cut CSI.
        {"a CP437 caller", cp437, false, "\x1b[0m\x1b[?7h\x1b[?25h"},
        {"a CP437 caller after a cut", cp437, true, "\x1b[0m\x1b[?7h\x1b[?25h"},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RestoreBytes(c.traits, c.cut), c.expected);
        // The crash handler's copy is cut at this length.
        EXPECT_LE(c.expected.size(), kMaxRestoreBytes);
    }
}

TEST(TerminalTraits, TheProbeEndsWithThePrimaryAttributesAndSparesTheLinuxConsoleThePaletteQuery) {
    const std::string xterm(ProbeBytes({"xterm-256color", "", "C.UTF-8"}));
    const std::string console(ProbeBytes({"linux", "", "C.UTF-8"}));
    EXPECT_NE(xterm.find("\x1b]4;1;?\x1b\\"), std::string::npos);
    EXPECT_EQ(console.find("\x1b]"), std::string::npos);
    for (const std::string& probe : {xterm, console}) {
        EXPECT_NE(probe.find("\x1b[6n"), std::string::npos);
        EXPECT_NE(probe.find("\x1b[>0q"), std::string::npos);
        EXPECT_EQ(probe.substr(probe.size() - 3), "\x1b[c");
    }
}

}  // namespace
