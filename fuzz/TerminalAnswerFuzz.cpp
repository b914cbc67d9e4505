// The terminal's answer to the start-up probe, a cursor-position report, arriving among
// whatever the user types, on a UTF-8 or a CP437 line, awaited or not.
//
// Input: a flags byte (bit 0: CP437, bit 1: a report is awaited), the lengths of the typing
// before the report, of its row and of its column, then the bytes: typing, row digits,
// column digits, typing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KeyEvents.h"
#include "presenters/terminal/KeyDecoder.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const bool cp437 = (data[0] & 1) != 0;
    const bool expect = (data[0] & 2) != 0;
    std::size_t rest = size - 4;
    const std::uint8_t* at = data + 4;
    auto take = [&](std::size_t wanted) {
        const std::size_t n = wanted < rest ? wanted : rest;
        const std::uint8_t* start = at;
        at += n;
        rest -= n;
        return std::vector<std::uint8_t>(start, start + n);
    };
    const auto before = take(data[1]);
    const auto rowBytes = take(data[2] % 12);
    const auto columnBytes = take(data[3] % 12);
    const auto after = take(rest);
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
