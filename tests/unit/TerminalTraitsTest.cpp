// What the backend makes of a terminal from its environment and its answers to the probe,
// and the bytes it takes the terminal over and gives it back with.
#include <gtest/gtest.h>

#include <string>

#include "presenters/terminal/TerminalTraits.h"

namespace {

using namespace presenters::terminal;

// What the restore sets each palette entry back to, for Answered's palette.
std::string PaletteBack() {
    std::string bytes;
    // One OSC 4 for each entry, in rising order. The colour must stay the string that Answered
    // puts in its palette, or the restore test fails. An entry takes 26 bytes for 0 to 9 and 27
    // for 10 to 15, 422 in all.
    for (int i = 0; i < 16; ++i) bytes += "\x1b]4;" + std::to_string(i) + ";rgb:cdcd/0000/0000\x1b\\";
    return bytes;
}

std::string RestoreBytes(const TerminalTraits& traits, bool cut = false) {
    std::string bytes;
    // The callee appends, so starting from an empty string leaves the restore sequence and nothing
    // else to compare.
    AppendRestoreBytes(traits, cut, bytes);
    return bytes;
}

// The probe's answers, as a terminal gives them.
struct Answers {
    // The cursor column the probe read back. In the tables below 2 leads to UTF-8 and 4 to CP437,
    // whatever the locale says.
    int column = 2;
    std::string version{};
    // -1 means no answer. Zero could not serve for that, because 0 is a type that terminals do
    // report: PuTTY's row below is type 0, version 136.
    int type = -1, typeVersion = -1;
    // All 16 entries answered, and whether a setting read back as set.
    bool palette = false;
    // Untried beside a palette that was read is a case of its own: the entries are known, but
    // nothing shows that the terminal takes new ones.
    PaletteProof proof = PaletteProof::Untried;
    int cursorShape = -1;
};

// Builds a finished probe that the terminal did reply to, so over and acknowledged are both set. A
// test that needs silence or an unfinished probe uses kNoAnswer or kPending instead.
ProbeResult Answered(Answers a) {
    ProbeResult p;
    p.over = true;
    p.column = a.column;
    p.acknowledged = true;
    p.version = std::move(a.version);
    p.secondaryType = a.type;
    p.secondaryVersion = a.typeVersion;
    if (a.palette) {
        for (std::string& entry : p.palette) entry = "rgb:cdcd/0000/0000";
        // One bit for each of the 16 entries, so this marks the whole palette as read. Without it
        // the strings above would be there but not counted as answers.
        p.paletteRead = 0xFFFF;
    }
    p.paletteProof = a.proof;
    p.cursorShape = a.cursorShape;
    return p;
}
// The short form for rows that need just a column, a name and attributes; palette, proof and
// cursor shape keep their defaults. A braced list with designators cannot become an int, so
// Answered({.palette = true}) picks the other overload.
ProbeResult Answered(int column, std::string version = "", int type = -1, int typeVersion = -1) {
    return Answered({.column = column, .version = std::move(version), .type = type, .typeVersion = typeVersion});
}

// The probe still running: over is false. It differs from kNoAnswer, where the probe ended in
// silence, and the difference counts. With TERM=xterm and no locale, kPending keeps the CP437
// guess while kNoAnswer settles on UTF-8.
const ProbeResult kPending{};
const ProbeResult kNoAnswer = [] {
    ProbeResult p;
    p.over = true;
    return p;
}();
// A cursor report and the device attributes, nothing that names the terminal.
const ProbeResult kUtf8Answer = Answered(2);
const ProbeResult kCp437Answer = Answered(4);

// The defaults describe an unnamed UTF-8 terminal with direct colour, so a row states just what
// differs from that. Fields left out are still compared, which means that changing a default
// changes what those rows expect. Designated initialisers must follow the order of the members
// here.
struct TraitsCase {
    const char* what;
    TerminalEnvironment env;
    ProbeResult probe;
    ColourMode colours = ColourMode::TrueColour;
    Charset charset = Charset::Utf8;
    bool synchronizedOutput = true, cursorStyle = false, acknowledges = true, growsWindow = false;
};

TEST(TerminalTraits, FromTheEnvironmentAndTheProbe) {
    using enum ColourMode;
    using enum Charset;
    // These two differ in their second string alone. With no palette in use and a UTF-8 answer,
    // the first gives Colour256 from its TERM and the second TrueColour.
    const TerminalEnvironment xterm256{"xterm-256color", "", "C.UTF-8"};
    const TerminalEnvironment truecolour{"xterm-256color", "truecolor", "C.UTF-8"};
    // Two pairings hold through the table: acknowledges is false exactly where the probe is
    // kPending or kNoAnswer, and synchronizedOutput is false for each CP437 row and for the Linux
    // console. The palette rows go by the proof: Takes gives IndexedPalette, Ignores gives direct
    // colour, and Untried falls back to the depth the environment names. A CP437 answer outranks
    // even Takes and gives Colour16, unless the environment says truecolour.
    const TraitsCase cases[] = {
        {.what = "truecolour said, answered but unnamed: no cursor style", .env = truecolour, .probe = kUtf8Answer},
        {.what = "before the answers", .env = truecolour, .probe = kPending, .acknowledges = false},
        {.what = "24bit says truecolour too", .env = {"xterm", "24bit", "en_US.utf8"}, .probe = kNoAnswer,
         .acknowledges = false},
        {.what = "256 colours from TERM", .env = xterm256, .probe = kNoAnswer, .colours = Colour256,
         .acknowledges = false},
        // shellinabox: TERM=xterm, nothing answered. Its SGR parser does not take 38;2.
        {.what = "TERM=xterm and no other sign: 16 colours", .env = {"xterm", "", "C.UTF-8"}, .probe = kNoAnswer,
         .colours = Colour16, .acknowledges = false},
        {.what = "a TERM nobody knows: 16 colours", .env = {"foot-extra", "", "C.UTF-8"}, .probe = kNoAnswer,
         .colours = Colour16, .acknowledges = false},
        {.what = "xterm by name: truecolour, cursor style, grows", .env = {"xterm", "", "C.UTF-8"},
         .probe = Answered(2, "XTerm(388)"), .cursorStyle = true, .growsWindow = true},
        {.what = "VTE by its attributes", .env = xterm256, .probe = Answered(2, "", 65, 7600), .cursorStyle = true,
         .growsWindow = true},
        {.what = "Konsole by its attributes: never asked to grow", .env = xterm256,
         .probe = Answered(2, "", 1, 115), .cursorStyle = true},
        {.what = "tmux names itself over the attributes it gives", .env = {"tmux-256color", "", "C.UTF-8"},
         .probe = Answered(2, "tmux 3.3a", 84, 0), .cursorStyle = true},
        {.what = "GNU screen: 16 colours, no cursor style", .env = {"screen", "", "en_GB.UTF-8"},
         .probe = Answered(2, "", 83, 40900), .colours = Colour16},
        {.what = "a palette read back as set: its 16 entries are ours", .env = truecolour,
         .probe = Answered({.version = "XTerm(388)", .type = 41, .typeVersion = 388, .palette = true,
                            .proof = PaletteProof::Takes}),
         .colours = IndexedPalette, .cursorStyle = true, .growsWindow = true},
        // zutty 0.14 and PuTTY 0.78 answer every query and ignore every setting.
        {.what = "a palette answered but not read back as set: direct colour", .env = truecolour,
         .probe = Answered({.palette = true, .proof = PaletteProof::Ignores})},
        {.what = "a palette answered but never tried: direct colour at the depth said", .env = xterm256,
         .probe = Answered({.palette = true}), .colours = Colour256},
        {.what = "mlterm's palette read back as set", .env = {"xterm", "", "en_US.UTF-8"},
         .probe = Answered({.type = 24, .typeVersion = 279, .palette = true, .proof = PaletteProof::Takes}),
         .colours = IndexedPalette, .cursorStyle = true, .growsWindow = true},
        {.what = "a terminal that reports its cursor's style takes one set", .env = truecolour,
         .probe = Answered({.cursorShape = 2}), .cursorStyle = true},
        {.what = "the Linux console: its palette, UTF-8 whatever the locale, no private modes",
         .env = {"linux", "", "C"}, .probe = kUtf8Answer, .colours = LinuxPalette, .synchronizedOutput = false},
        {.what = "a locale without UTF-8 guesses CP437", .env = {"ansi", "", "C"}, .probe = kNoAnswer,
         .colours = Colour16, .charset = Cp437, .synchronizedOutput = false, .acknowledges = false},
        {.what = "no locale at all guesses CP437", .env = {"xterm", "", ""}, .probe = kPending, .colours = Colour16,
         .charset = Cp437, .synchronizedOutput = false, .acknowledges = false},
        {.what = "no locale and no answer from an xterm by name: a web terminal, UTF-8", .env = {"xterm", "", ""},
         .probe = kNoAnswer, .colours = Colour16, .acknowledges = false},
        {.what = "no locale and no answer from another name keeps the CP437 guess", .env = {"ansi", "", ""},
         .probe = kNoAnswer, .colours = Colour16, .charset = Cp437, .synchronizedOutput = false,
         .acknowledges = false},
        {.what = "a CP437 answer: a board's caller, 16 colours, nothing private", .env = xterm256,
         .probe = Answered({.column = 4, .palette = true, .proof = PaletteProof::Takes}), .colours = Colour16,
         .charset = Cp437, .synchronizedOutput = false},
        {.what = "a CP437 caller that says truecolour keeps it", .env = {"xterm", "truecolor", "C.UTF-8"},
         .probe = kCp437Answer, .charset = Cp437, .synchronizedOutput = false},
        {.what = "a UTF-8 answer overrules the locale", .env = {"xterm-256color", "", "C"}, .probe = kUtf8Answer,
         .colours = Colour256},
        // Each answers the palette queries and ignores every setting (the trial's proof), and
        // shows 24-bit SGR exactly whatever TERM says.
        {.what = "PuTTY by its attributes: direct colour under TERM=xterm, no cursor style",
         .env = {"xterm", "", "C.UTF-8"},
         .probe = Answered({.type = 0, .typeVersion = 136, .palette = true, .proof = PaletteProof::Ignores})},
        {.what = "zutty by its environment: direct colour under a 256-colour TERM",
         .env = {"xterm-256color", "", "C.UTF-8", "0.14"},
         .probe = Answered({.palette = true, .proof = PaletteProof::Ignores})},
        {.what = "SyncTERM by its attributes' name: a CP437 board client, paced by its answers",
         .env = {"syncterm", "", ""}, .probe = Answered(4, "CTerm(316)"), .colours = Colour16, .charset = Cp437,
         .synchronizedOutput = false},
    };
    for (const TraitsCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TerminalTraits t = TraitsOf(c.env, c.probe);
        // Each trait has its own EXPECT, so one run shows all the traits that a row gets wrong.
        // The repeats trait is not compared here; a test further down has its own table for it.
        EXPECT_EQ(t.colours, c.colours);
        EXPECT_EQ(t.charset, c.charset);
        EXPECT_EQ(t.synchronizedOutput, c.synchronizedOutput);
        EXPECT_EQ(t.cursorStyle, c.cursorStyle);
        EXPECT_EQ(t.acknowledges, c.acknowledges);
        EXPECT_EQ(t.growsWindow, c.growsWindow);
    }
}

// A trial needs two things: a palette that the probe could read, and a terminal not already known
// to make the trial pointless. The calls below vary one of them at a time.
TEST(TerminalTraits, ThePaletteTrialIsSparedOnlyWhereTheTableKnowsItIgnored) {
    const TerminalEnvironment env{"xterm-256color", "", "C.UTF-8"};
    EXPECT_TRUE(PaletteTrialWorthwhile(env, Answered({.version = "XTerm(388)", .palette = true})));
    EXPECT_TRUE(PaletteTrialWorthwhile(env, Answered({.palette = true})));
    // Konsole is ruled out by its name here and by its attributes, 1 and 115, in the next call, so
    // either way of knowing it is enough.
    EXPECT_FALSE(PaletteTrialWorthwhile(env, Answered({.version = "Konsole 22.12.3", .palette = true})));
    EXPECT_FALSE(PaletteTrialWorthwhile(env, Answered({.type = 1, .typeVersion = 115, .palette = true})));
    // The same xterm as in the first call, but with no palette read. There would be nothing to
    // give back afterwards, so the trial is refused.
    EXPECT_FALSE(PaletteTrialWorthwhile(env, Answered({.version = "XTerm(388)"})));
    // TERM=linux decides by itself, even with a palette read: the console is driven through its
    // own palette sequences.
    EXPECT_FALSE(PaletteTrialWorthwhile({"linux", "", "C.UTF-8"}, Answered({.palette = true})));
}

TEST(TerminalTraits, KnownByNameFirstThenByAttributes) {
    struct KindCase {
        ProbeResult probe;
        TerminalKind kind;
    };
    // This environment names no terminal by itself, so each kind below comes from the probe alone.
    const TerminalEnvironment env{"xterm-256color", "", "C.UTF-8"};
    // The type alone does not identify a terminal; the version has to be read with it. Type 0
    // gives Konsole at 115, PuTTY at 136, xterm.js at 276 and Unknown at 10. Likewise type 1 with
    // 4000 is kitty without a name, while WezTerm and foot report type 1 too and are told apart
    // here by theirs.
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
        {Answered(2, "", 0, 136), TerminalKind::Putty},
        {Answered(4, "CTerm(316)"), TerminalKind::SyncTerm},
        {kNoAnswer, TerminalKind::Unknown},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.probe.version + " " + std::to_string(c.probe.secondaryType));
        EXPECT_EQ(KindOf(env, c.probe), c.kind);
    }
}

TEST(TerminalTraits, ZuttyIsNamedByItsEnvironmentOnlyWhereNothingElseNamesIt) {
    // The fourth string is the variable that zutty sets. It is the weakest evidence, used when the
    // probe yields neither a name nor known attributes, because programs started from zutty
    // inherit it.
    const TerminalEnvironment zutty{"xterm-256color", "", "C.UTF-8", "0.14"};
    EXPECT_EQ(KindOf(zutty, kUtf8Answer), TerminalKind::Zutty);
    EXPECT_EQ(KindOf(zutty, kNoAnswer), TerminalKind::Zutty);
    // Started from zutty's shell, the variable comes along.
    EXPECT_EQ(KindOf(zutty, Answered(2, "XTerm(388)")), TerminalKind::Xterm);
    // Attributes overrule the variable just as a name does: 65 with 7600 is VTE, though no version
    // string came back.
    EXPECT_EQ(KindOf(zutty, Answered(2, "", 65, 7600)), TerminalKind::Vte);
}

TEST(TerminalTraits, RepeatsOnlyWhereTheTerminalWasSeenTakingThem) {
    struct RepeatCase {
        const char* what;
        TerminalEnvironment env;
        ProbeResult probe;
        bool repeats;
    };
    // TERM claims an xterm in each row, yet the unnamed and silent ones expect false: the claim
    // alone does not earn repeats.
    const TerminalEnvironment env{"xterm-256color", "", "C.UTF-8"};
    // The second and third rows carry the same attributes, 41 and 379, and differ in the column.
    // At 2 they make an xterm that repeats; at 4 the CP437 answer withholds it.
    const RepeatCase cases[] = {
        {"xterm by name", env, Answered(2, "XTerm(388)"), true},
        {"xterm by its attributes", env, Answered(2, "", 41, 379), true},
        {"xterm's attributes from a CP437 caller: no xterm ways", env, Answered(4, "", 41, 379), false},
        {"unnamed", env, kUtf8Answer, false},
        {"silent", env, kNoAnswer, false},
        {"PuTTY", env, Answered(2, "", 0, 136), false},
        {"SyncTERM", env, Answered(4, "CTerm(316)"), false},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TraitsOf(c.env, c.probe).repeats, c.repeats);
    }
}

TEST(TerminalTraits, TheCursorStyleIsSetAndGivenBackOnlyWhereItIsKnown) {
    const TerminalTraits xterm = TraitsOf({"xterm-256color", "truecolor", "C.UTF-8"}, Answered(2, "XTerm(388)"));
    // The whole takeover for this terminal is one cursor style request, 3 being the blinking
    // underline.
    EXPECT_EQ(TakeOverBytes(xterm), "\x1b[3 q");
    // No style was reported in this answer, so the restore asks for 0, the terminal's default.
    // Where the probe did read a shape, that number is sent instead, as a row in the next test
    // shows.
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
        // A space and q end the cursor style sequence whatever its number, so this search catches
        // any style, not just 0.
        EXPECT_EQ(RestoreBytes(t).find(" q"), std::string::npos);
    }
}

// The order of the bytes matters. The cancel comes first, because after a cut frame the terminal
// may still be inside a sequence and would swallow the reset as part of it. Then come the colour
// reset, the end of synchronized output where it was used, line wrap, the visible cursor, the
// cursor style and last the palette.
TEST(TerminalTraits, TheRestoreCancelsOnlyACutSequenceThenPutsEveryModeBack) {
    struct RestoreCase {
        const char* what;
        TerminalTraits traits;
        bool cut;
        std::string expected;
    };
    const TerminalTraits xterm = TraitsOf({"xterm-256color", "truecolor", "C.UTF-8"}, Answered(2, "XTerm(388)"));
    const TerminalTraits cp437 = TraitsOf({"ansi", "", "C"}, kCp437Answer);
    // What ends a cut sequence depends on the terminal: CAN and ST for xterm, ST alone for
    // Konsole, CAN alone for the Linux console, and nothing extra for a CP437 caller, whose two
    // rows expect the same bytes.
    const RestoreCase cases[] = {
        {"xterm, an ordinary end: no CAN for a terminal to draw", xterm, false,
         "\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h\x1b[0 q"},
        // ST too: mlterm does not cancel a CSI on CAN and draws its rest after the reset.
        {"xterm after a cut frame", xterm, true, "\x18\x1b\\\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h\x1b[0 q"},
        {"Konsole after a cut: ST alone, as it draws CAN",
         TraitsOf({"xterm-256color", "", "C.UTF-8"}, Answered(2, "Konsole 22.12.3", 1, 115)), true,
         "\x1b\\\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h\x1b[0 q"},
        {"Konsole, an ordinary end", TraitsOf({"xterm-256color", "", "C.UTF-8"}, Answered(2, "Konsole 22.12.3")),
         false, "\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h\x1b[0 q"},
        {"an unnamed terminal", TraitsOf({"xterm", "", "C.UTF-8"}, kNoAnswer), false,
         "\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h"},
        {"the Linux console, its palette reset too", TraitsOf({"linux", "", "C.UTF-8"}, kUtf8Answer), false,
         "\x1b[0m\x1b[?7h\x1b[?25h\x1b]R"},
        {"the Linux console after a cut: CAN, which it takes", TraitsOf({"linux", "", "C.UTF-8"}, kUtf8Answer), true,
         "\x18\x1b[0m\x1b[?7h\x1b[?25h\x1b]R"},
        {"the cursor's style given back as the terminal reported it",
         TraitsOf({"xterm-256color", "", "C.UTF-8"}, Answered({.version = "XTerm(388)", .cursorShape = 2})), false,
         "\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h\x1b[2 q"},
        // The 16 entries as read, one pair an OSC 4 (st takes only the first pair), then each
        // entry named to OSC 104 (mlterm swallows what follows a bare one).
        {"a palette set through OSC 4 is given back as read, then reset",
         TraitsOf({"xterm-256color", "", "C.UTF-8"},
                  Answered({.version = "XTerm(388)", .type = 41, .typeVersion = 388, .palette = true,
                            .proof = PaletteProof::Takes})),
         true, "\x18\x1b\\\x1b[0m\x1b[?2026l\x1b[?7h\x1b[?25h\x1b[0 q" + PaletteBack() +
                   "\x1b]104;0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15\x1b\\"},
        // CAN would be drawn by an ANSI.SYS-style client; its ESC alone ends a cut CSI.
        {"a CP437 caller", cp437, false, "\x1b[0m\x1b[?7h\x1b[?25h"},
        {"a CP437 caller after a cut", cp437, true, "\x1b[0m\x1b[?7h\x1b[?25h"},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An exact comparison, so a byte added, dropped or moved in the restore must be matched in
        // the rows above. The longest row is the palette after a cut, at 498 bytes: 31 for the
        // cancel and modes, 422 for the entries and 45 for OSC 104. The limit checked next has to
        // hold at least that.
        EXPECT_EQ(RestoreBytes(c.traits, c.cut), c.expected);
        // The crash handler's copy is cut at this length.
        EXPECT_LE(c.expected.size(), kMaxRestoreBytes);
    }
}

}  // namespace
