// The terminal's answers arriving among whatever the user types, on a UTF-8 or a CP437 line,
// in the probe or long after it: a cursor-position report (awaited or not), or any other
// answer -- a control string (OSC, DCS, APC, PM, ended by ST, BEL or a bare ESC), device
// attributes, a status or mode report. None may become a key or change the keys around it.
//
// Input: a flags byte (bit 0: CP437, bit 1: a report is awaited, bit 2: another answer, bits
// 3-7 which), the length of the typing before the answer, then for a report the lengths of its
// row and column, for another answer the length of its body; then the bytes: typing, the
// report's digits or the answer's body, typing.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "KeyEvents.h"
#include "presenters/terminal/KeyDecoder.h"

namespace {

// The input cut into the pieces a case is made of, each as long as asked or what is left.
struct Pieces {
    const std::uint8_t* at;
    std::size_t rest;
    std::vector<std::uint8_t> Take(std::size_t wanted) {
        const std::size_t n = wanted < rest ? wanted : rest;
        const std::uint8_t* start = at;
        at += n;
        rest -= n;
        return std::vector<std::uint8_t>(start, start + n);
    }
};

using fuzz::DecodeWhole;
using fuzz::KeyEvent;
using fuzz::Require;

constexpr std::uint8_t kEsc = 0x1B;

// xterm's F3 with a modifier, ESC [ 1 ; m R, as the PC's scan codes: m is 1 plus Shift 1,
// Alt 2, Ctrl 4.
struct ModifiedF3 {
    int modifier;
    std::uint8_t scan;
};
constexpr ModifiedF3 kModifiedF3[] = {{1, 61}, {2, 86}, {3, 106}, {5, 96}};

struct Number {
    std::vector<std::uint8_t> digits;
    int value = 0;   // exact while it fits in five digits
    bool long_ = false;
};

Number Digits(const std::uint8_t* bytes, std::size_t count) {
    Number n;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t digit = bytes[i] % 10;
        n.digits.push_back(static_cast<std::uint8_t>('0' + digit));
        if (n.value < 10'000) n.value = n.value * 10 + digit;
        else n.long_ = true;
    }
    return n;
}

void CheckNumber(int reported, const Number& sent) {
    // A row or column past any screen is still a positive number, never a wrapped one.
    if (sent.long_) Require(reported >= 10'000);
    else Require(reported == sent.value);
}

// What a string answer's sink hears, beside the keys.
class StringSink : public fuzz::RecordingSink {
public:
    std::vector<std::vector<std::uint8_t>> strings;
    void OnControlString(char introducer, std::string_view body) override {
        std::vector<std::uint8_t> s{static_cast<std::uint8_t>(introducer)};
        s.insert(s.end(), body.begin(), body.end());
        strings.push_back(s);
    }
};

std::vector<std::uint8_t> Bytes(const char* text) {
    std::vector<std::uint8_t> v;
    while (*text) v.push_back(static_cast<std::uint8_t>(*text++));
    return v;
}

// An answer other than a cursor report, built from `body`, and the string the sink must hear
// for it (none for the reports).
struct Answer {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> string;
};

Answer OtherAnswer(std::uint8_t kind, const std::vector<std::uint8_t>& raw) {
    static const char* const kReports[] = {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", "\x1b[>41;388;0c", "\x1b[0n",
                                           "\x1b[?10n", "\x1b[?2026;2$y", "\x1b[=67;84;101;114;109;1316c",
                                           "\x1b[?1;2c", "\x1b[<0;10;5M"};
    Answer a;
    const int form = kind % 12;
    if (form >= 8) {
        const std::size_t n = sizeof kReports / sizeof kReports[0];
        a.bytes = Bytes(kReports[(kind / 12 * 4 + form - 8) % n]);
        return a;
    }
    // A string: its introducer, a printable body, and one of its ends.
    static const std::uint8_t kIntroducers[] = {']', 'P', '_', '^'};
    const std::uint8_t introducer = kIntroducers[form % 4];
    // A DCS answer begins as the terminals' do, an OSC answer with its number.
    static const char* const kDcsStarts[] = {"1$r", "0$r", "1+r", "0+r", ">|", "!|"};
    std::vector<std::uint8_t> body;
    if (introducer == 'P') body = Bytes(kDcsStarts[(raw.empty() ? 0 : raw[0]) % 6]);
    if (introducer == ']') body.push_back(static_cast<std::uint8_t>('0' + (raw.empty() ? 4 : raw[0]) % 10));
    for (std::size_t i = 1; i < raw.size(); ++i) body.push_back(static_cast<std::uint8_t>(0x20 + raw[i] % 0x5F));
    if (body.empty()) body.push_back('1');
    a.bytes = {kEsc, introducer};
    a.bytes.insert(a.bytes.end(), body.begin(), body.end());
    switch ((kind / 12) % 3) {
    case 0: a.bytes.insert(a.bytes.end(), {kEsc, '\\'}); break;
    case 1: a.bytes.push_back(7); break;
    default:
        // Ended by a bare ESC that begins the attributes answer after it, as rxvt-unicode does.
        for (const std::uint8_t b : Bytes("\x1b\x1b[?1;2c")) a.bytes.push_back(b);
        break;
    }
    if (body.size() <= presenters::terminal::KeyDecoder::kMaxStringBody) {
        a.string = {introducer};
        a.string.insert(a.string.end(), body.begin(), body.end());
    }
    return a;
}

// Any answer, alone and among typing: no key, no break, its string heard whole, and the
// typing around it decoded as if it were not there.
void CheckOtherAnswer(const std::vector<std::uint8_t>& before, const Answer& answer,
                      const std::vector<std::uint8_t>& after, bool cp437, bool expect) {
    presenters::terminal::KeyDecoder decoder;
    decoder.SetCp437(cp437);
    decoder.ExpectCursorReport(expect);
    StringSink sink;
    decoder.Feed(answer.bytes.data(), answer.bytes.size(), fuzz::kStartUs, sink);
    decoder.Tick(fuzz::kStartUs + fuzz::kLongestWaitUs, sink);
    Require(sink.events.empty());
    if (answer.string.empty()) Require(sink.strings.empty());
    else Require(sink.strings.size() == 1 && sink.strings[0] == answer.string);

    std::vector<std::uint8_t> stream = before;
    stream.insert(stream.end(), answer.bytes.begin(), answer.bytes.end());
    stream.insert(stream.end(), after.begin(), after.end());
    auto expected = DecodeWhole(before.data(), before.size(), cp437, expect);
    const auto tail = DecodeWhole(after.data(), after.size(), cp437, expect);
    expected.insert(expected.end(), tail.begin(), tail.end());
    Require(DecodeWhole(stream.data(), stream.size(), cp437, expect) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const bool cp437 = (data[0] & 1) != 0;
    const bool expect = (data[0] & 2) != 0;
    if ((data[0] & 4) != 0) {
        Pieces pieces{data + 3, size - 3};
        const auto before = pieces.Take(data[1]);
        const auto body = pieces.Take(data[2]);
        const auto after = pieces.Take(pieces.rest);
        CheckOtherAnswer(before, OtherAnswer(static_cast<std::uint8_t>(data[0] >> 3), body), after, cp437, expect);
        return 0;
    }
    Pieces pieces{data + 4, size - 4};
    const auto before = pieces.Take(data[1]);
    const auto rowBytes = pieces.Take(data[2] % 12);
    const auto columnBytes = pieces.Take(data[3] % 12);
    const auto after = pieces.Take(pieces.rest);
    const Number row = Digits(rowBytes.data(), rowBytes.size());
    const Number column = Digits(columnBytes.data(), columnBytes.size());

    std::vector<std::uint8_t> report = {kEsc, '['};
    report.insert(report.end(), row.digits.begin(), row.digits.end());
    report.push_back(';');
    report.insert(report.end(), column.digits.begin(), column.digits.end());
    report.push_back('R');

    // The report alone.
    const auto answer = DecodeWhole(report.data(), report.size(), cp437, expect);
    Require(answer.size() <= 1);
    if (expect || row.long_ || row.value != 1) {
        Require(answer.size() == 1 && answer[0].kind == KeyEvent::Report);
        CheckNumber(answer[0].row, row);
        CheckNumber(answer[0].column, column);
    } else {
        // Row 1 while no report is awaited: a modified F3, or nothing the PC has.
        std::uint16_t expected = 0;
        for (const ModifiedF3& f3 : kModifiedF3) {
            if (!column.long_ && column.value == f3.modifier) expected = static_cast<std::uint16_t>(f3.scan << 8);
        }
        if (expected == 0) Require(answer.empty());
        else Require(answer.size() == 1 && answer[0] == (KeyEvent{KeyEvent::Key, expected, 0, 0}));
    }

    // Among typing: the Esc that starts the report ends whatever the typing left pending,
    // as a timeout would, and the report is taken whole whatever comes after it.
    std::vector<std::uint8_t> stream = before;
    stream.insert(stream.end(), report.begin(), report.end());
    stream.insert(stream.end(), after.begin(), after.end());
    auto expected = DecodeWhole(before.data(), before.size(), cp437, expect);
    expected.insert(expected.end(), answer.begin(), answer.end());
    const auto tail = DecodeWhole(after.data(), after.size(), cp437, expect);
    expected.insert(expected.end(), tail.begin(), tail.end());
    Require(DecodeWhole(stream.data(), stream.size(), cp437, expect) == expected);

    // Whether a report is awaited changes only what ESC [ 1 ; m R means.
    const bool rowOne = !row.long_ && row.value == 1;
    if (!rowOne) Require(DecodeWhole(report.data(), report.size(), cp437, !expect) == answer);
    return 0;
}
