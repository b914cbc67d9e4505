// The start-up probe: what is asked, and the answers of each kind of terminal folded into what
// was learned, with time handed in. Each case is one terminal's answers in the order and at the
// times it gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presenters/terminal/ProbeResult.h"

namespace {

using namespace presenters::terminal;

// One thing the terminal sent, at a time in milliseconds since the opening.
struct Answer {
    enum Kind { Report, Attributes, Secondary, String, Named, Nothing } kind;
    int ms = 0;
    int a = 0, b = 0;  // a report's row and column; the secondary attributes' numbers
    char introducer = 0;
    std::string body{};
};

Answer Cpr(int ms, int column, int row = ProbeReader::kRow) { return {Answer::Report, ms, row, column, 0, ""}; }
Answer Da1(int ms) { return {Answer::Attributes, ms}; }
Answer Da2(int ms, int type, int version) { return {Answer::Secondary, ms, type, version, 0, ""}; }
Answer Dcs(int ms, std::string body) { return {Answer::String, ms, 0, 0, 'P', std::move(body)}; }
Answer Osc(int ms, std::string body) { return {Answer::String, ms, 0, 0, ']', std::move(body)}; }
// A name in the device attributes (SyncTERM's), its revision in a.
Answer Named(int ms, std::string name, int revision) { return {Answer::Named, ms, revision, 0, 0, std::move(name)}; }
// Only time passing.
Answer Quiet(int ms) { return {Answer::Nothing, ms}; }

// The 16 entries of xterm's default palette, as xterm answers them.
std::vector<Answer> PaletteAnswers(int ms) {
    static const char* const kColours[16] = {"0000/0000/0000", "cdcd/0000/0000", "0000/cdcd/0000", "cdcd/cdcd/0000",
                                             "0000/0000/eeee", "cdcd/0000/cdcd", "0000/cdcd/cdcd", "e5e5/e5e5/e5e5",
                                             "7f7f/7f7f/7f7f", "ffff/0000/0000", "0000/ffff/0000", "ffff/ffff/0000",
                                             "5c5c/5c5c/ffff", "ffff/0000/ffff", "0000/ffff/ffff", "ffff/ffff/ffff"};
    std::vector<Answer> answers;
    for (int i = 0; i < 16; ++i) answers.push_back(Osc(ms, "4;" + std::to_string(i) + ";rgb:" + kColours[i]));
    return answers;
}

constexpr std::uint64_t kStart = 5'000'000;

struct Probing {
    ProbeReader probe;
    std::string trial;  // the trial's bytes, where it was made
};

// Feeds the answers; the trial is made as soon as it is due (what the platform does where the
// table does not spare it), and the read-back `answersTrial` gives is fed after it.
void Feed(Probing& run, const std::vector<Answer>& answers, std::vector<Answer> trialAnswers) {
    auto feed = [&run](const Answer& a) {
        const std::uint64_t now = kStart + static_cast<std::uint64_t>(a.ms) * 1000;
        run.probe.Tick(now);
        switch (a.kind) {
        case Answer::Report: run.probe.CursorReport(a.a, a.b, now); break;
        case Answer::Attributes: run.probe.DeviceAttributes(now); break;
        case Answer::Secondary: run.probe.SecondaryAttributes(a.a, a.b); break;
        case Answer::String: run.probe.ControlString(a.introducer, a.body); break;
        case Answer::Named: run.probe.Identity(a.body, a.a); break;
        case Answer::Nothing: break;
        }
    };
    for (const Answer& a : answers) {
        feed(a);
        if (run.probe.trialDue()) {
            run.trial = run.probe.TrialBytes(kStart + static_cast<std::uint64_t>(a.ms) * 1000);
            for (const Answer& t : trialAnswers) feed(t);
        }
    }
}

std::vector<Answer> Join(std::vector<std::vector<Answer>> parts) {
    std::vector<Answer> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(ProbeReader, AsksEverythingAndEndsWithThePrimaryAttributes) {
    ProbeReader probe;
    const std::string full = probe.Open(true, kStart);
    EXPECT_EQ(full.substr(0, 13), "\x1b[3;1H\xE2\x94\x80\x1b[6n");
    for (int i = 0; i < 16; ++i) EXPECT_NE(full.find("\x1b]4;" + std::to_string(i) + ";?\x1b\\"), std::string::npos) << i;
    EXPECT_NE(full.find("\x1b[>0q\x1b[>c"), std::string::npos);
    EXPECT_NE(full.find("\x1bP$q q\x1b\\"), std::string::npos);
    EXPECT_EQ(full.substr(full.size() - 3), "\x1b[c");
    EXPECT_EQ(probe.Deadline(), kStart + ProbeReader::kOpeningWaitUs);

    // The Linux console takes ESC ] and ESC P for its own palette: neither is sent.
    const std::string console = probe.Open(false, kStart);
    EXPECT_EQ(console.find("\x1b]"), std::string::npos);
    EXPECT_EQ(console.find("\x1bP"), std::string::npos);
    EXPECT_EQ(console.substr(console.size() - 3), "\x1b[c");
}

TEST(ProbeReader, EachTerminalsAnswersFolded) {
    struct Case {
        const char* what;
        std::vector<Answer> answers;
        std::vector<Answer> trialAnswers;
        bool over;
        int column;
        bool acknowledged;
        std::string version;
        int secondaryType;
        std::uint16_t paletteRead;
        PaletteProof proof;
        int cursorShape;
        std::uint64_t roundTripUs;
    };
    using enum PaletteProof;
    const Case cases[] = {
        {"xterm: everything, and the palette set and read back",
         Join({{Cpr(3, 2), Dcs(3, ">|XTerm(388)"), Da2(3, 41, 388)}, PaletteAnswers(3), {Dcs(3, "1$r2 q"), Da1(4)}}),
         {Osc(6, "4;1;rgb:9797/a5a5/3c3c"), Da1(6)}, true, 2, true, "XTerm(388)", 41, 0xFFFF, Takes, 2, 4000},
        // rxvt-unicode 9.30: no XTVERSION, no DECRQSS; its read-back widened with zeros.
        {"rxvt-unicode", Join({{Cpr(2, 2), Da2(2, 85, 95)}, PaletteAnswers(2), {Da1(2)}}),
         {Osc(3, "4;1;rgb:9700/a500/3c00"), Da1(3)}, true, 2, true, "", 85, 0xFFFF, Takes, -1, 2000},
        // zutty 0.14: everything answered, DECRQSS refused, settings ignored.
        {"zutty", Join({{Cpr(2, 2), Da2(2, 64, 0)}, PaletteAnswers(2), {Dcs(2, "0$r"), Da1(2)}}),
         {Osc(3, "4;1;rgb:cdcd/0000/0000"), Da1(3)}, true, 2, true, "", 64, 0xFFFF, Ignores, -1, 2000},
        // zutty 0.14, PuTTY 0.78: the queries answered, the setting ignored.
        {"the palette read back unchanged",
         Join({{Cpr(3, 2)}, PaletteAnswers(3), {Da1(4)}}), {Osc(6, "4;1;rgb:cdcd/0000/0000"), Da1(6)}, true, 2,
         true, "", -1, 0xFFFF, Ignores, -1, 4000},
        {"the read-back never comes: the trial ends at its wait", Join({{Cpr(3, 2)}, PaletteAnswers(3), {Da1(4)}}),
         {Quiet(300)}, true, 2, true, "", -1, 0xFFFF, Ignores, -1, 4000},
        {"the read-back in #rrggbb form counts", Join({{Cpr(3, 2)}, PaletteAnswers(3), {Da1(4)}}),
         {Osc(6, "4;1;#97a53c"), Da1(6)}, true, 2, true, "", -1, 0xFFFF, Takes, -1, 4000},
        // st 0.9: no XTVERSION, no secondary attributes, DECRQSS answered.
        {"st", Join({{Cpr(1, 2)}, PaletteAnswers(1), {Dcs(1, "1$r0 q"), Da1(1)}}),
         {Osc(2, "4;1;rgb:9797/a5a5/3c3c"), Da1(2)}, true, 2, true, "", -1, 0xFFFF, Takes, 0, 1000},
        // SyncTERM: a CP437 caller that names itself in its device attributes.
        {"SyncTERM", {Cpr(30, 4), Named(31, "CTerm", 1316), Da1(31)}, {}, true, 4, true, "CTerm(1316)", -1, 0,
         Untried, -1, 31000},
        {"part of the palette: no trial", {Cpr(3, 2), Osc(3, "4;1;rgb:cdcd/0000/0000"), Da1(4)}, {}, true, 2, true, "",
         -1, 0x0002, Untried, -1, 4000},
        {"DECRQSS refused (0$r)", {Cpr(3, 2), Dcs(3, "0$r"), Da1(4)}, {}, true, 2, true, "", -1, 0, Untried, -1, 4000},
        {"a CP437 caller answering the report alone: over at the rest's wait", {Cpr(40, 4), Quiet(289), Quiet(291)},
         {}, true, 4, false, "", -1, 0, Untried, -1, 0},
        {"a report from another row is not the probe's", {Cpr(3, 2, 7), Quiet(1999)}, {}, false, 0, false, "", -1, 0,
         Untried, -1, 0},
        {"nothing at all: over at the opening's wait", {Quiet(1999), Quiet(2000)}, {}, true, 0, false, "", -1, 0,
         Untried, -1, 0},
        {"a late palette answer after the end is not the opening's",
         {Cpr(3, 2), Da1(4), Osc(5, "4;3;rgb:cdcd/cdcd/0000")}, {}, true, 2, true, "", -1, 0, Untried, -1, 4000},
        {"an answer with no colour we read is not kept",
         {Cpr(3, 2), Osc(3, "4;1;\x1b[31m"), Osc(3, "4;99;rgb:0/0/0"), Da1(4)}, {}, true, 2, true, "", -1, 0, Untried,
         -1, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probing run;
        run.probe.Open(true, kStart);
        Feed(run, c.answers, c.trialAnswers);
        const ProbeResult& r = run.probe.result();
        EXPECT_EQ(r.over, c.over);
        EXPECT_EQ(r.column, c.column);
        EXPECT_EQ(r.acknowledged, c.acknowledged);
        EXPECT_EQ(r.version, c.version);
        EXPECT_EQ(r.secondaryType, c.secondaryType);
        EXPECT_EQ(r.paletteRead, c.paletteRead);
        EXPECT_EQ(r.paletteProof, c.proof);
        EXPECT_EQ(r.cursorShape, c.cursorShape);
        EXPECT_EQ(r.roundTripUs, c.roundTripUs);
    }
}

TEST(ProbeReader, TheTrialSetsOneEntryReadsItBackAndPutsItBackAsRead) {
    Probing run;
    run.probe.Open(true, kStart);
    Feed(run, Join({{Cpr(3, 2)}, PaletteAnswers(3), {Da1(4)}}), {});
    // Entry 1 was rgb:cdcd/0000/0000: the test colour is its complement under a mask.
    EXPECT_EQ(run.trial,
              "\x1b]4;1;#97a53c\x1b\\"
              "\x1b]4;1;?\x1b\\"
              "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\"
              "\x1b[c");
    // The trial's wait: a few round trips, never less than the rest's wait.
    EXPECT_EQ(run.probe.Deadline(), kStart + 4000 + ProbeReader::kRestWaitUs);
    EXPECT_FALSE(run.probe.over());
}

TEST(ProbeReader, TheCharacterSetIsKnownAtTheReportOrOnceNothingCame) {
    ProbeReader probe;
    probe.Open(true, kStart);
    EXPECT_FALSE(probe.charsetKnown());
    probe.Tick(kStart + 1'999'999);
    EXPECT_FALSE(probe.charsetKnown());
    probe.CursorReport(ProbeReader::kRow, 4, kStart + 1'500'000);
    EXPECT_TRUE(probe.charsetKnown());
    // The rest's wait is shorter than what was left of the opening's.
    EXPECT_EQ(probe.Deadline(), kStart + 1'500'000 + ProbeReader::kRestWaitUs);

    probe.Open(true, kStart);
    probe.Tick(kStart + ProbeReader::kOpeningWaitUs);
    EXPECT_TRUE(probe.charsetKnown());
    EXPECT_TRUE(probe.over());
}

TEST(Palette, ColoursAsTerminalsWriteThem) {
    struct Case {
        const char* text;
        bool read;
        pc::Rgb rgb;
    };
    const Case cases[] = {
        {"rgb:cdcd/0000/0000", true, {205, 0, 0}}, {"rgb:cd/00/ee", true, {205, 0, 238}},
        {"rgb:f/8/0", true, {255, 136, 0}},        {"rgb:fff/000/800", true, {255, 0, 128}},
        {"#97a53c", true, {0x97, 0xa5, 0x3c}},     {"#f80", true, {255, 136, 0}},
        {"#ffff00008080", true, {255, 0, 128}},    {"rgb:cdcd/0000", false, {}},
        // rxvt-unicode 9.30 widens with zeros: still the level that was set.
        {"rgb:9700/a500/3c00", true, {0x97, 0xa5, 0x3c}},
        {"rgb:cdcdc/0/0", false, {}},              {"rgb:zz/00/00", false, {}},
        {"red", false, {}},                        {"#12345", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto rgb = ColourOf(c.text);
        ASSERT_EQ(rgb.has_value(), c.read);
        if (c.read) {
            EXPECT_EQ(*rgb, c.rgb);
        }
    }
}

TEST(Palette, GivenBackOnePairAnOscThenReset) {
    std::array<std::string, kPaletteEntries> colours{};
    colours[0] = "rgb:0000/0000/0000";
    colours[15] = "rgb:ffff/ffff/ffff";
    std::string bytes;
    AppendPaletteBack(colours, bytes);
    EXPECT_EQ(bytes,
              "\x1b]4;0;rgb:0000/0000/0000\x1b\\"
              "\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\"
              "\x1b]104;0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15\x1b\\");
}

}  // namespace
