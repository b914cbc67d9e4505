// What the backend makes of a terminal from its environment and its answer to the probe,
// and the bytes it takes the terminal over and gives it back with.
#include <gtest/gtest.h>

#include <string>

#include "presenters/terminal/TerminalTraits.h"

namespace {

using namespace pc::terminal;

std::string RestoreBytes(const TerminalTraits& traits) {
    std::string bytes;
    AppendRestoreBytes(traits, bytes);
    return bytes;
}

constexpr ProbeResult kPending{false, 0};
constexpr ProbeResult kNoAnswer{true, 0};
constexpr ProbeResult kUtf8Answer{true, 2};
constexpr ProbeResult kCp437Answer{true, 4};

struct TraitsCase {
    const char* what;
    TerminalEnvironment env;
    ProbeResult probe;
    TerminalTraits expected;
};

TEST(TerminalTraits, FromTheEnvironmentAndTheProbe) {
    using enum ColourMode;
    using enum Charset;
    const TraitsCase cases[] = {
        {"xterm, truecolour, answered", {"xterm-256color", "truecolor", "C.UTF-8"}, kUtf8Answer,
         {TrueColour, Utf8, true, true}},
        {"xterm before the answer: no cursor style yet", {"xterm-256color", "truecolor", "C.UTF-8"}, kPending,
         {TrueColour, Utf8, true, false}},
        {"24bit says truecolour too", {"xterm", "24bit", "en_US.utf8"}, kNoAnswer, {TrueColour, Utf8, true, true}},
        {"256 colours from TERM", {"xterm-256color", "", "C.UTF-8"}, kNoAnswer, {Colour256, Utf8, true, true}},
        {"tmux", {"tmux-256color", "", "C.UTF-8"}, kUtf8Answer, {Colour256, Utf8, true, true}},
        {"screen has 16", {"screen", "", "en_GB.UTF-8"}, kUtf8Answer, {Colour16, Utf8, true, true}},
        {"vt100 has 16", {"vt100", "", "C.UTF-8"}, kNoAnswer, {Colour16, Utf8, true, true}},
        {"the Linux console: its palette, UTF-8 whatever the locale, no private modes",
         {"linux", "", "C"}, kUtf8Answer, {LinuxPalette, Utf8, false, false}},
        {"a locale without UTF-8 guesses CP437", {"ansi", "", "C"}, kNoAnswer, {Colour16, Cp437, false, false}},
        {"no locale at all guesses CP437", {"xterm", "", ""}, kPending, {TrueColour, Cp437, false, false}},
        {"a CP437 answer: a board's caller, 16 colours, nothing private",
         {"xterm-256color", "", "C.UTF-8"}, kCp437Answer, {Colour16, Cp437, false, false}},
        {"a CP437 caller that says truecolour keeps it", {"xterm", "truecolor", "C.UTF-8"}, kCp437Answer,
         {TrueColour, Cp437, false, false}},
        {"a UTF-8 answer overrules the locale", {"xterm-256color", "", "C"}, kUtf8Answer,
         {Colour256, Utf8, true, true}},
        {"an answer at another column changes nothing", {"xterm-256color", "", "C.UTF-8"}, {true, 7},
         {Colour256, Utf8, true, true}},
    };
    for (const TraitsCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TerminalTraits t = TraitsOf(c.env, c.probe);
        EXPECT_EQ(t.colours, c.expected.colours);
        EXPECT_EQ(t.charset, c.expected.charset);
        EXPECT_EQ(t.synchronizedOutput, c.expected.synchronizedOutput);
        EXPECT_EQ(t.cursorStyle, c.expected.cursorStyle);
    }
}

TEST(TerminalTraits, TheCursorStyleIsSetAndGivenBackOnlyWhereItIsKnown) {
    const TerminalTraits xterm = TraitsOf({"xterm-256color", "truecolor", "C.UTF-8"}, kUtf8Answer);
    EXPECT_EQ(TakeOverBytes(xterm), "\x1b[3 q");
    EXPECT_NE(RestoreBytes(xterm).find("\x1b[0 q"), std::string::npos);
    const TerminalTraits others[] = {
        TraitsOf({"xterm-256color", "", "C.UTF-8"}, kCp437Answer),
        TraitsOf({"linux", "", "C.UTF-8"}, kUtf8Answer),
        TraitsOf({"xterm-256color", "", "C.UTF-8"}, kPending),
    };
    for (const TerminalTraits& t : others) {
        EXPECT_EQ(TakeOverBytes(t), "");
        EXPECT_EQ(RestoreBytes(t).find(" q"), std::string::npos);
    }
}

TEST(TerminalTraits, TheRestoreCancelsAHalfSentSequenceThenPutsEveryModeBack) {
    struct RestoreCase {
        const char* what;
        TerminalTraits traits;
        std::string expected;
    };
    const RestoreCase cases[] = {
        {"xterm", TraitsOf({"xterm-256color", "truecolor", "C.UTF-8"}, kUtf8Answer),
         "\x18\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h\x1b[0 q"},
        {"the Linux console, its palette reset too", TraitsOf({"linux", "", "C.UTF-8"}, kUtf8Answer),
         "\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b]R"},
        // CAN would be drawn by an ANSI.SYS-style client; its ESC alone ends a cut CSI.
        {"a CP437 caller", TraitsOf({"ansi", "", "C"}, kCp437Answer), "\x1b[0m\x1b[?7h\x1b[?25h"},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RestoreBytes(c.traits), c.expected);
    }
}

}  // namespace
