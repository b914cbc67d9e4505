// The key decoder: terminal bytes in, BIOS key words out. Every case runs fed whole, byte by
// byte and split at every point, since a terminal's bytes arrive in whatever pieces read()
// returns.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "presenters/terminal/KeyDecoder.h"

namespace {

using presenters::terminal::KeyDecoder;

struct Event {
    // Attributes: primary device attributes; Secondary: type and version in row and column;
    // String: a control string, its introducer and body in text; Identity: the name in text
    // and the revision in row; Status: dec in row, the status in column; Mode: dec in word,
    // mode and value in row and column.
    enum Kind { Key, Break, Report, Attributes, Secondary, String, Identity, Status, Mode } kind = Key;
    std::uint16_t word = 0;
    int row = 0, column = 0;
    std::string text;
    friend bool operator==(const Event&, const Event&) = default;
};

void PrintTo(const Event& e, std::ostream* os) {
    char text[48];
    if (e.kind == Event::Break) std::snprintf(text, sizeof text, "Break");
    else if (e.kind == Event::Report) std::snprintf(text, sizeof text, "Report(%d,%d)", e.row, e.column);
    else if (e.kind == Event::Attributes) std::snprintf(text, sizeof text, "Attributes");
    else if (e.kind == Event::Secondary) std::snprintf(text, sizeof text, "Secondary(%d,%d)", e.row, e.column);
    else if (e.kind == Event::String) std::snprintf(text, sizeof text, "String(%.24s)", e.text.c_str());
    else if (e.kind == Event::Identity) std::snprintf(text, sizeof text, "Identity(%.16s,%d)", e.text.c_str(), e.row);
    else if (e.kind == Event::Status) std::snprintf(text, sizeof text, "Status(%d,%d)", e.row, e.column);
    else if (e.kind == Event::Mode) std::snprintf(text, sizeof text, "Mode(%d,%d,%d)", e.word, e.row, e.column);
    else std::snprintf(text, sizeof text, "Key(%04Xh)", e.word);
    *os << text;
}

Event Ch(int character) { return {Event::Key, static_cast<std::uint16_t>(character), 0, 0, ""}; }
Event Ext(int scan) { return {Event::Key, static_cast<std::uint16_t>(scan << 8), 0, 0, ""}; }
Event Brk() { return {Event::Break, 0, 0, 0, ""}; }
Event Rep(int row, int column) { return {Event::Report, 0, row, column, ""}; }
Event Da1() { return {Event::Attributes, 0, 0, 0, ""}; }
Event Da2(int type, int version) { return {Event::Secondary, 0, type, version, ""}; }
Event Str(char introducer, std::string body) { return {Event::String, 0, 0, 0, introducer + body}; }
Event Id(std::string name, int revision) { return {Event::Identity, 0, revision, 0, std::move(name)}; }
Event Dsr(bool dec, int status) { return {Event::Status, 0, dec ? 1 : 0, status, ""}; }
Event Mode(bool dec, int mode, int value) { return {Event::Mode, static_cast<std::uint16_t>(dec), mode, value, ""}; }

class RecordingSink : public presenters::terminal::KeySink {
public:
    std::vector<Event> events;
    void OnKey(std::uint16_t word) override { events.push_back(Ch(word)); }
    void OnBreak() override { events.push_back(Brk()); }
    void OnCursorReport(int row, int column) override { events.push_back(Rep(row, column)); }
    void OnDeviceAttributes() override { events.push_back(Da1()); }
    void OnSecondaryAttributes(int type, int version) override { events.push_back(Da2(type, version)); }
    void OnControlString(char introducer, std::string_view body) override {
        events.push_back(Str(introducer, std::string(body)));
    }
    void OnIdentity(std::string_view name, int revision) override { events.push_back(Id(std::string(name), revision)); }
    void OnStatusReport(bool dec, int status) override { events.push_back(Dsr(dec, status)); }
    void OnModeReport(bool dec, int mode, int value) override { events.push_back(Mode(dec, mode, value)); }
};

// The input as a reader can see it: control and high bytes as \xNN.
std::string Printable(const std::string& bytes) {
    std::string s;
    for (unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            s += static_cast<char>(b);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            s += hex;
        }
    }
    return s;
}

constexpr std::uint64_t kStart = 5'000'000;

struct Case {
    std::string input;
    std::vector<Event> expected;
    bool cp437 = false;
    bool expectReport = false;
};

// Long enough for anything pending, a control string included, to have run out of time.
constexpr std::uint64_t kAllTimedOut = KeyDecoder::kStringTimeoutUs;

// Feeds `input` in the pieces `cuts` marks, all at one moment, then lets the Esc timeout run out.
std::vector<Event> Decode(const Case& c, const std::vector<std::size_t>& cuts) {
    KeyDecoder decoder;
    decoder.SetCp437(c.cp437);
    decoder.ExpectCursorReport(c.expectReport);
    RecordingSink sink;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.input.data());
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        decoder.Feed(bytes + from, cut - from, kStart, sink);
        from = cut;
    }
    decoder.Feed(bytes + from, c.input.size() - from, kStart, sink);
    decoder.Tick(kStart + kAllTimedOut, sink);
    return sink.events;
}

const std::string kEsc = "\x1b";
std::string Csi(const std::string& rest) { return "\x1b[" + rest; }

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // Typed characters and control bytes.
        {"aZ~ 0", {Ch('a'), Ch('Z'), Ch('~'), Ch(' '), Ch('0')}},
        {"\n\t\r", {Ch(10), Ch(9), Ch(13)}},
        {"\x7f\b", {Ch(8), Ch(8)}},
        {"\x01\x1a", {Ch(1), Ch(26)}},
        {std::string("\0", 1), {Ext(3)}},  // Ctrl+@ as the PC gives it, not the Break word 0000h
        {"a\x03" "b", {Ch('a'), Brk(), Ch('b')}},
        // Esc alone, Esc Esc, Alt+letter either case, and ESC O with nothing after as Alt+O.
        {kEsc, {Ch(27)}},
        {kEsc + kEsc, {Ch(27), Ch(27)}},
        {kEsc + kEsc + "[A", {Ch(27), Ext(72)}},
        {kEsc + "q" + kEsc + "P" + kEsc + "a" + kEsc + "L" + kEsc + "z" + kEsc + "M" + kEsc + "n",
         {Ext(16), Ext(25), Ext(30), Ext(38), Ext(44), Ext(50), Ext(49)}},
        {kEsc + "O", {Ext(24)}},
        {kEsc + "1" + kEsc + ".x", {Ch('x')}},  // Alt with keys the PC has no Alt code for
        {kEsc + "\r", {Ch(27), Ch(13)}},
        // Cursor keys: CSI, SS3 and the modified forms the PC has codes for.
        {Csi("A") + Csi("B") + Csi("C") + Csi("D") + Csi("H") + Csi("F"),
         {Ext(72), Ext(80), Ext(77), Ext(75), Ext(71), Ext(79)}},
        {kEsc + "OA" + kEsc + "OB" + kEsc + "OC" + kEsc + "OD" + kEsc + "OH" + kEsc + "OF",
         {Ext(72), Ext(80), Ext(77), Ext(75), Ext(71), Ext(79)}},
        {Csi("1;5D") + Csi("1;5C") + Csi("1;5F") + Csi("1;5H"), {Ext(115), Ext(116), Ext(117), Ext(119)}},
        {Csi("1;5A") + Csi("1;2B") + Csi("1;3C") + Csi("1;6D") + Csi("1;9H") + "x", {Ch('x')}},
        // The editing keys as ESC [ n ~, with and without modifiers.
        {Csi("1~") + Csi("7~") + Csi("4~") + Csi("8~") + Csi("2~") + Csi("3~") + Csi("5~") + Csi("6~"),
         {Ext(71), Ext(71), Ext(79), Ext(79), Ext(82), Ext(83), Ext(73), Ext(81)}},
        {Csi("5;5~") + Csi("6;5~") + Csi("1;5~") + Csi("4;5~"), {Ext(132), Ext(118), Ext(119), Ext(117)}},
        {Csi("3;5~") + Csi("2;2~") + Csi("5;3~") + "x", {Ch('x')}},
        // Function keys in every dialect.
        {kEsc + "OP" + kEsc + "OQ" + kEsc + "OR" + kEsc + "OS" + kEsc + "Ot",
         {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
        {Csi("[A") + Csi("[B") + Csi("[C") + Csi("[D") + Csi("[E"),
         {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
        {Csi("11~") + Csi("12~") + Csi("13~") + Csi("14~") + Csi("15~"),
         {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
        {Csi("17~") + Csi("18~") + Csi("19~") + Csi("20~") + Csi("21~") + Csi("23~") + Csi("24~"),
         {Ext(64), Ext(65), Ext(66), Ext(67), Ext(68), Ext(133), Ext(134)}},
        {Csi("1;2P") + Csi("1;5Q") + Csi("1;3S") + Csi("1;2R"), {Ext(84), Ext(95), Ext(107), Ext(86)}},
        {kEsc + "O2P" + kEsc + "O5S", {Ext(84), Ext(97)}},
        {Csi("15;2~") + Csi("21;2~") + Csi("17;5~") + Csi("21;5~") + Csi("11;3~") + Csi("21;3~"),
         {Ext(88), Ext(93), Ext(99), Ext(103), Ext(104), Ext(113)}},
        {Csi("23;2~") + Csi("24;2~") + Csi("23;5~") + Csi("24;5~") + Csi("23;3~") + Csi("24;3~"),
         {Ext(135), Ext(136), Ext(137), Ext(138), Ext(139), Ext(140)}},
        {Csi("15;6~") + Csi("15;4~") + Csi("15;7~") + Csi("1;8P") + "x", {Ch('x')}},
        {Csi("25~") + Csi("28~") + Csi("34~"), {Ext(86), Ext(88), Ext(93)}},  // the Linux console's Shift+Fn
        // ANSI-BBS clients, and back-tab.
        {Csi("H") + Csi("K") + Csi("@") + Csi("V") + Csi("U") + Csi("Z"),
         {Ext(71), Ext(79), Ext(82), Ext(73), Ext(81), Ext(15)}},
        // Cursor-position reports and their clash with a modified F3.
        {Csi("3;2R") + Csi("24;80R"), {Rep(3, 2), Rep(24, 80)}},
        {Csi("1;2R"), {Rep(1, 2)}, false, true},
        {Csi("3;4R"), {Rep(3, 4)}, false, true},
        {Csi("1;5R"), {Ext(96)}},
        // Unknown sequences go whole; pasted text arrives as typed.
        {Csi("200~") + "hi\r" + Csi("201~"), {Ch('h'), Ch('i'), Ch(13)}},
        {Csi("I") + Csi("O") + Csi("E") + Csi("99~") + Csi("27;5;9~") + Csi("1;5;3A") + "x",
         {Ch('x')}},
        {kEsc + "Ox" + kEsc + "[ A" + "y", {Ch('y')}},
        {Csi("[1A") + "z", {Ch('z')}},
        // A sequence cut short: what is held is dropped, what broke it counts anew.
        {Csi("1") + kEsc + "[A", {Ext(72)}},
        {Csi("12\r"), {Ch(13)}},
        {Csi("1\x03"), {Brk()}},
        {Csi(""), {}},
        {Csi("[") + "\x7f", {Ch(8)}},
        // Longer than the decoder holds: swallowed to its end.
        {Csi(std::string(200, '1') + "~") + "a" + Csi("B"), {Ch('a'), Ext(80)}},
        {Csi(std::string(100, ';') + "A") + "b", {Ch('b')}},
        {Csi(std::string(63, '9') + "R") + "c", {Ch('c')}},
        // UTF-8 text as its CP437 byte.
        {"\xC3\xA9\xE2\x96\x91\xE2\x96\x88\xC2\xA0", {Ch(0x82), Ch(0xB0), Ch(0xDB), Ch(0xFF)}},
        {"\xE2\x98\xBA\xE2\x8C\x82\xCE\xB1", {Ch(0x01), Ch(0x7F), Ch(0xE0)}},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80x", {Ch('x')}},  // the euro and an emoji: no CP437 glyph
        {"\xC3(\xE2\x96" "a\x80\xBF" "b", {Ch('('), Ch('a'), Ch('b')}},
        {"\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80\xFF" "c", {Ch('c')}},  // overlong, surrogate, past U+10FFFF
        {kEsc + "\xC3\xA9", {Ch(27), Ch(0x82)}},
        {"\xC3\x1b[A", {Ext(72)}},
        // A CP437 caller's bytes are its characters.
        {"\x82\xB0\xC3\xA9\xFF", {Ch(0x82), Ch(0xB0), Ch(0xC3), Ch(0xA9), Ch(0xFF)}, true},
        {Csi("A") + kEsc + "x\x9b", {Ext(72), Ext(45), Ch(0x9B)}, true},
        // The terminal's answers among typed keys: none is a key, and the keys keep their
        // order around them.
        {std::string("a") + Csi("?64;1;2;6;9;15;16;17;18;21;22;28c") + "b" + Csi("?6c"), {Ch('a'), Da1(), Ch('b'), Da1()}},
        {Csi(">41;388;0c") + Csi(">65;7600;1c") + Csi(">c") + "x", {Da2(41, 388), Da2(65, 7600), Da2(0, 0), Ch('x')}},
        // Control strings, whenever they come: none is ever typed, and the keys around them
        // keep their order.
        {"1" + kEsc + "P>|XTerm(388)" + kEsc + "\\2", {Ch('1'), Str('P', ">|XTerm(388)"), Ch('2')}},
        {kEsc + "]4;1;rgb:cdcd/0000/0000" + kEsc + "\\" + kEsc + "]4;1;rgb:aa/00/00\x07z",
         {Str(']', "4;1;rgb:cdcd/0000/0000"), Str(']', "4;1;rgb:aa/00/00"), Ch('z')}},
        {"ab" + kEsc + "]4;1;rgb:cdcd/0000/0000" + kEsc + "\\" + "c\r",
         {Ch('a'), Ch('b'), Str(']', "4;1;rgb:cdcd/0000/0000"), Ch('c'), Ch(13)}},
        {kEsc + "P1$r0;1;5m" + kEsc + "\\" + kEsc + "P1$r2 q" + kEsc + "\\" + kEsc + "P0$r" + kEsc + "\\",
         {Str('P', "1$r0;1;5m"), Str('P', "1$r2 q"), Str('P', "0$r")}},
        {kEsc + "_Gi=31;OK" + kEsc + "\\" + kEsc + "^note\x07" + kEsc + "P!|00000000" + kEsc + "\\",
         {Str('_', "Gi=31;OK"), Str('^', "note"), Str('P', "!|00000000")}},
        // A bare ESC ends a string and begins what follows (rxvt-unicode): never a lone Esc.
        {kEsc + "]4;1;rgb:cdcd/0000/0000" + Csi("?1;2c"), {Str(']', "4;1;rgb:cdcd/0000/0000"), Da1()}},
        {kEsc + "]4;1;rgb:cdcd/0000/0000" + kEsc + Csi("?1;2c") + "x",
         {Str(']', "4;1;rgb:cdcd/0000/0000"), Da1(), Ch('x')}},
        {kEsc + "]11;rgb:0000/0000/0000" + kEsc, {Str(']', "11;rgb:0000/0000/0000")}},
        {kEsc + "P>|Half" + Csi("A") + kEsc + "P", {Str('P', ">|Half"), Ext(72), Ext(25)}},
        // Ctrl+C breaks inside a string too, and the string goes on; CAN and SUB cancel one.
        {kEsc + "]4;1\x03;rgb:cd/00/00" + kEsc + "\\", {Brk(), Str(']', "4;1;rgb:cd/00/00")}},
        {kEsc + "P\x03" + kEsc + "P1$\x03", {Ext(25), Brk(), Ext(25), Ch('1'), Ch('$'), Brk()}},
        {kEsc + "]\x03", {Brk()}},
        {kEsc + "]4;1\x18z" + kEsc + "P1$r\x1a" "y", {Ch('z'), Ch('y')}},
        // Alt+P and what follows stay keys, typed at once as a slow line bunches them, unless
        // they start a DCS answer; Alt+] and a non-digit too.
        {kEsc + "P" + kEsc + "[B", {Ext(25), Ext(80)}},
        {kEsc + "Px" + kEsc + "P\r", {Ext(25), Ch('x'), Ext(25), Ch(13)}},
        {kEsc + "P1 " + kEsc + "P>x" + kEsc + "P1$", {Ext(25), Ch('1'), Ch(' '), Ext(25), Ch('>'), Ch('x'), Ext(25), Ch('1'), Ch('$')}},
        {kEsc + "P0+r" + kEsc + "\\" + kEsc + "]ab" + kEsc + "]\r", {Str('P', "0+r"), Ch('a'), Ch('b'), Ch(13)}},
        // Too long to hand on: swallowed whole up to its end. Past the longest a string may
        // be, it is given up and what follows is read afresh.
        {kEsc + "P>|" + std::string(300, 'v') + kEsc + "\\q", {Ch('q')}},
        {kEsc + "]" + std::string(KeyDecoder::kMaxStringLength, '4') + "q", {Ch('q')}},
        // Reports: status, the cursor with DEC's marker (row 1 or not), modes, SyncTERM's
        // attributes; and others a terminal may send (a mouse report) are dropped whole.
        {std::string("a") + Csi("0n") + Csi("3n") + Csi("?10n") + Csi("?27;1;0;0n") + "b",
         {Ch('a'), Dsr(false, 0), Dsr(false, 3), Dsr(true, 10), Dsr(true, 27), Ch('b')}},
        {Csi("?1;5R") + Csi("?12;40;1R"), {Rep(1, 5), Rep(12, 40)}},
        {Csi("?2026;2$y") + Csi("4;1$y") + Csi("?1;2$x") + "z", {Mode(true, 2026, 2), Mode(false, 4, 1), Ch('z')}},
        {Csi("=67;84;101;114;109;1316c") + "x", {Id("CTerm", 1316), Da1(), Ch('x')}},
        {Csi("=1;2c") + Csi("<0;10;5M") + Csi("<0;10;5m") + Csi("8;25;80t") + "y", {Ch('y')}},
    };
    return cases;
}

TEST(KeyDecoder, EveryCaseDecodesTheSameInAnyPieces) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE("input \"" + Printable(c.input) + "\"");
        EXPECT_EQ(Decode(c, {}), c.expected) << "fed whole";
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < c.input.size(); ++i) everyByte.push_back(i);
        EXPECT_EQ(Decode(c, everyByte), c.expected) << "fed byte by byte";
        for (std::size_t cut = 1; cut < c.input.size(); ++cut) {
            const std::vector<Event> got = Decode(c, {cut});
            if (got != c.expected) {
                EXPECT_EQ(got, c.expected) << "split after byte " << cut << " (later splits not shown)";
                break;
            }
        }
    }
}

// Feeds each piece as one read.
std::vector<Event> DecodeReads(const std::vector<std::string>& reads) {
    KeyDecoder decoder;
    RecordingSink sink;
    for (const std::string& r : reads) {
        decoder.Feed(reinterpret_cast<const std::uint8_t*>(r.data()), r.size(), kStart, sink);
    }
    decoder.Tick(kStart + kAllTimedOut, sink);
    return sink.events;
}

TEST(KeyDecoder, LineFeedOrNulRightAfterACarriageReturnInOneReadIsPartOfEnter) {
    using namespace std::string_literals;  // for the NULs inside the reads
    struct ReadCase {
        std::vector<std::string> reads;
        std::vector<Event> expected;
    } cases[] = {
        {{"ab\r\ncd"}, {Ch('a'), Ch('b'), Ch(13), Ch('c'), Ch('d')}},
        {{"x\r\0y"s}, {Ch('x'), Ch(13), Ch('y')}},
        {{"\r\n\r\n"}, {Ch(13), Ch(13)}},
        {{"\r\r\n"}, {Ch(13), Ch(13)}},
        // Only the one byte after the CR belongs to it.
        {{"\r\n\n"}, {Ch(13), Ch(10)}},
        {{"\r\0\0"s}, {Ch(13), Ext(3)}},
        {{"\r\n\0"s}, {Ch(13), Ext(3)}},
        // A CR that ends a held sequence or a broken character is Enter all the same.
        {{"\x1b\r\n"}, {Ch(27), Ch(13)}},
        {{"\x1b[1\r\n"}, {Ch(13)}},
        {{"\xC3\r\n"}, {Ch(13)}},
        // LF and NUL on their own, or in a read of their own, are the keys they always were.
        {{"\n", "\0"s}, {Ch(10), Ext(3)}},
        {{"\r", "\n"}, {Ch(13), Ch(10)}},
        {{"\r", "\0"s}, {Ch(13), Ext(3)}},
        {{"a\nb\0"s}, {Ch('a'), Ch(10), Ch('b'), Ext(3)}},
        {{"\n\r"}, {Ch(10), Ch(13)}},
    };
    for (const ReadCase& c : cases) {
        std::string described;
        for (const std::string& r : c.reads) described.append("[").append(Printable(r)).append("]");
        SCOPED_TRACE("reads " + described);
        EXPECT_EQ(DecodeReads(c.reads), c.expected);
    }
}

TEST(KeyDecoder, LoneEscWaitsForItsTimeout) {
    KeyDecoder decoder;
    RecordingSink sink;
    EXPECT_EQ(decoder.Deadline(), 0u);
    const std::uint8_t esc = 0x1B;
    decoder.Feed(&esc, 1, kStart, sink);
    EXPECT_EQ(decoder.Deadline(), kStart + KeyDecoder::kEscTimeoutUs);
    decoder.Tick(kStart + KeyDecoder::kEscTimeoutUs - 1, sink);
    EXPECT_TRUE(sink.events.empty());
    decoder.Tick(kStart + KeyDecoder::kEscTimeoutUs, sink);
    EXPECT_EQ(sink.events, std::vector<Event>{Ch(27)});
    EXPECT_EQ(decoder.Deadline(), 0u);
    decoder.Tick(kStart + 10 * KeyDecoder::kEscTimeoutUs, sink);
    EXPECT_EQ(sink.events.size(), 1u);
}

TEST(KeyDecoder, RestOfASequenceWithinTheTimeoutCompletesIt) {
    KeyDecoder decoder;
    RecordingSink sink;
    const std::uint8_t esc = 0x1B, rest[] = {'[', 'A'};
    decoder.Feed(&esc, 1, kStart, sink);
    decoder.Tick(kStart + KeyDecoder::kEscTimeoutUs / 2, sink);
    decoder.Feed(rest, 2, kStart + KeyDecoder::kEscTimeoutUs / 2, sink);
    EXPECT_EQ(sink.events, std::vector<Event>{Ext(72)});
    EXPECT_EQ(decoder.Deadline(), 0u);
}

TEST(KeyDecoder, KeyAfterTheTimeoutIsNotAltEvenWithoutATick) {
    KeyDecoder decoder;
    RecordingSink sink;
    const std::uint8_t esc = 0x1B, a = 'a';
    decoder.Feed(&esc, 1, kStart, sink);
    decoder.Feed(&a, 1, kStart + KeyDecoder::kEscTimeoutUs + 1, sink);
    EXPECT_EQ(sink.events, (std::vector<Event>{Ch(27), Ch('a')}));
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedAtItsTimeout) {
    KeyDecoder decoder;
    RecordingSink sink;
    const std::uint8_t partial[] = {0x1B, '[', '1', ';'}, a = 'A';
    decoder.Feed(partial, sizeof partial, kStart, sink);
    EXPECT_EQ(decoder.Deadline(), kStart + KeyDecoder::kEscTimeoutUs);
    decoder.Tick(decoder.Deadline(), sink);
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(decoder.Deadline(), 0u);
    decoder.Feed(&a, 1, kStart + 2 * KeyDecoder::kEscTimeoutUs, sink);
    EXPECT_EQ(sink.events, std::vector<Event>{Ch('A')});
}

// A control string waits longer than an Esc: a slow line may stall an answer between two of
// its bytes. Fallen silent past that, it is dropped (what follows is typed), unless a bare
// ESC ended it.
TEST(KeyDecoder, ControlStringWaitsForItsOwnTimeout) {
    auto feed = [](KeyDecoder& d, const std::string& text, std::uint64_t at, RecordingSink& sink) {
        d.Feed(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), at, sink);
    };
    KeyDecoder decoder;
    RecordingSink sink;
    feed(decoder, "\x1b]4;1;rgb:cd", kStart, sink);
    EXPECT_EQ(decoder.Deadline(), kStart + KeyDecoder::kStringTimeoutUs);
    const std::uint64_t later = kStart + KeyDecoder::kStringTimeoutUs - 1;
    feed(decoder, "cd/0000/0000\x1b\\", later, sink);
    EXPECT_EQ(sink.events, std::vector<Event>{Str(']', "4;1;rgb:cdcd/0000/0000")});
    EXPECT_EQ(decoder.Deadline(), 0u);

    sink.events.clear();
    feed(decoder, "\x1bP>|cut", kStart, sink);
    decoder.Tick(kStart + KeyDecoder::kStringTimeoutUs - 1, sink);
    EXPECT_NE(decoder.Deadline(), 0u);
    decoder.Tick(kStart + KeyDecoder::kStringTimeoutUs, sink);
    EXPECT_EQ(decoder.Deadline(), 0u);
    feed(decoder, "x", kStart + KeyDecoder::kStringTimeoutUs, sink);
    EXPECT_EQ(sink.events, std::vector<Event>{Ch('x')});

    sink.events.clear();
    feed(decoder, "\x1b]10;rgb:ffff/ffff/ffff\x1b", kStart, sink);
    decoder.Tick(kStart + KeyDecoder::kStringTimeoutUs, sink);
    EXPECT_EQ(sink.events, std::vector<Event>{Str(']', "10;rgb:ffff/ffff/ffff")});
}

TEST(KeyDecoder, ReportExpectationCanChangeBetweenSequences) {
    KeyDecoder decoder;
    RecordingSink sink;
    const std::string report = "\x1b[1;2R";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(report.data());
    decoder.ExpectCursorReport(true);
    decoder.Feed(bytes, report.size(), kStart, sink);
    decoder.ExpectCursorReport(false);
    decoder.Feed(bytes, report.size(), kStart, sink);
    EXPECT_EQ(sink.events, (std::vector<Event>{Rep(1, 2), Ext(86)}));
}

}  // namespace
