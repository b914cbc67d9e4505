// The key decoder against what a BIOS could give and against the way bytes arrive: read()
// hands them over in any pieces, at any pace, and only the time between pieces may matter.
//
// Input: a flags byte (bit 0: CP437 caller), a byte that picks the split points and the
// gaps, then the terminal's bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KeyEvents.h"
#include "presenters/terminal/KeyDecoder.h"
#include "pc/KeyWords.h"

namespace {

using fuzz::DecodeWhole;
using fuzz::KeyEvent;
using fuzz::RecordingSink;
using fuzz::Require;
using presenters::terminal::KeyDecoder;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCtrlC = 3;
// Every scan code the decoder may report with character 0: the PC's named keys with each
// modifier, Alt with a letter, and Ctrl+2.
std::array<bool, 256> KnownScanCodes() {
    using pc::NamedKey;
    std::array<bool, 256> known{};
    for (int k = static_cast<int>(pc::NamedKey::None) + 1; k <= static_cast<int>(pc::NamedKey::Escape); ++k) {
        for (const pc::Modifiers m : {pc::Modifiers{}, pc::Modifiers{true, false, false},
                                           pc::Modifiers{false, true, false}, pc::Modifiers{false, false, true}}) {
            const std::uint16_t word = pc::WordFor(static_cast<pc::NamedKey>(k), m);
            if (word != 0 && (word & 0xFF) == 0) known[word >> 8] = true;
        }
    }
    for (const std::uint8_t scan : pc::kLetterScanCodes) known[scan] = true;
    known[pc::kCtrlAtWord >> 8] = true;
    return known;
}

const std::array<bool, 256> kKnownScan = KnownScanCodes();

bool IsBiosWord(std::uint16_t word) {
    const std::uint8_t scan = static_cast<std::uint8_t>(word >> 8);
    const std::uint8_t character = static_cast<std::uint8_t>(word & 0xFF);
    return character != 0 ? scan == 0 : kKnownScan[scan];
}

void CheckEvents(const std::vector<KeyEvent>& events, const std::uint8_t* bytes, std::size_t count) {
    // Every key takes at least one byte of its own.
    Require(events.size() <= count);
    std::size_t breaks = 0;
    for (const KeyEvent& e : events) {
        if (e.kind == KeyEvent::Key) Require(IsBiosWord(e.word));
        if (e.kind == KeyEvent::Break) ++breaks;
    }
    // Ctrl+C is acted on wherever it comes, inside a sequence or a UTF-8 character too.
    Require(breaks == static_cast<std::size_t>(std::count(bytes, bytes + count, kCtrlC)));
}

// A sequence, whatever its parameters, is one key or nothing, and the typing after it is
// untouched.
void CheckSequenceStaysWhole(const std::uint8_t* bytes, std::size_t count, bool cp437) {
    if (count < 2) return;
    std::vector<std::uint8_t> sequence = {kEsc, (bytes[0] & 1) ? std::uint8_t{'O'} : std::uint8_t{'['}};
    for (std::size_t i = 2; i < count; ++i) sequence.push_back(static_cast<std::uint8_t>(0x20 + bytes[i] % 0x20));
    std::uint8_t final = static_cast<std::uint8_t>(0x40 + bytes[1] % 0x3F);
    // ESC [ [ is the Linux console's prefix, not a finished sequence.
    if (final == '[' && sequence.size() == 2) final = '@';
    sequence.push_back(final);
    sequence.push_back('z');
    const auto events = DecodeWhole(sequence.data(), sequence.size(), cp437, false);
    Require(!events.empty() && events.size() <= 2);
    Require(events.back() == (KeyEvent{KeyEvent::Key, 'z', 0, 0}));
    if (events.size() == 2) Require(events[0].kind == KeyEvent::Report || (events[0].word & 0xFF) == 0);
}

// Alt+letter: Esc and a letter are one key, character 0, in either case and either mode.
void CheckAltLetters(bool cp437) {
    for (std::uint8_t i = 0; i < 26; ++i) {
        for (const std::uint8_t letter : {static_cast<std::uint8_t>('a' + i), static_cast<std::uint8_t>('A' + i)}) {
            const std::uint8_t bytes[] = {kEsc, letter};
            const auto events = DecodeWhole(bytes, sizeof bytes, cp437, false);
            Require(events.size() == 1 && events[0].kind == KeyEvent::Key);
            Require(events[0].word == pc::kLetterScanCodes[i] << 8);
        }
    }
}

// Pieces fed with less than the Esc timeout between them give what one feed gives.
void CheckSplitFeeding(const std::uint8_t* bytes, std::size_t count, bool cp437, std::uint8_t seed,
                       const std::vector<KeyEvent>& whole) {
    KeyDecoder decoder;
    decoder.SetCp437(cp437);
    RecordingSink sink;
    std::uint64_t now = fuzz::kStartUs;
    std::uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    std::size_t at = 0;
    while (at < count) {
        const std::size_t piece = std::min<std::size_t>(count - at, 1 + next() % 9);
        decoder.Feed(bytes + at, piece, now, sink);
        at += piece;
        const std::uint64_t deadline = decoder.Deadline();
        Require(deadline == 0 || (deadline > now && deadline <= now + fuzz::kLongestWaitUs));
        if (deadline != 0) {
            // Nothing is due before its deadline.
            const std::size_t before = sink.events.size();
            decoder.Tick(deadline - 1, sink);
            Require(sink.events.size() == before && decoder.Deadline() == deadline);
        }
        now += next() % KeyDecoder::kEscTimeoutUs;
    }
    const std::uint64_t deadline = decoder.Deadline();
    if (deadline != 0) decoder.Tick(deadline, sink);
    Require(decoder.Deadline() == 0);
    Require(sink.events == whole);

    // Nothing pending and nothing fed: nothing comes out.
    decoder.Feed(bytes, 0, now + 10 * fuzz::kLongestWaitUs, sink);
    decoder.Tick(now + 20 * fuzz::kLongestWaitUs, sink);
    Require(sink.events == whole);
}

// One byte per read, all at the same moment.
void CheckByteByByte(const std::uint8_t* bytes, std::size_t count, bool cp437, const std::vector<KeyEvent>& whole) {
    KeyDecoder decoder;
    decoder.SetCp437(cp437);
    RecordingSink sink;
    for (std::size_t i = 0; i < count; ++i) decoder.Feed(bytes + i, 1, fuzz::kStartUs, sink);
    decoder.Tick(fuzz::kStartUs + fuzz::kLongestWaitUs, sink);
    Require(sink.events == whole);
}

// A gap past the timeout ends what was pending, as if the first piece had been all there
// was; wherever nothing is pending the decoder holds no state, so the rest decodes as if on
// a fresh decoder.
void CheckPiecesAreIndependent(const std::uint8_t* bytes, std::size_t count, bool cp437, std::uint8_t seed,
                               const std::vector<KeyEvent>& whole) {
    const std::size_t cut = count == 0 ? 0 : seed % (count + 1);
    KeyDecoder decoder;
    decoder.SetCp437(cp437);
    RecordingSink sink;
    decoder.Feed(bytes, cut, fuzz::kStartUs, sink);
    const std::uint64_t later = fuzz::kStartUs + fuzz::kLongestWaitUs + seed;
    decoder.Feed(bytes + cut, count - cut, later, sink);
    decoder.Tick(later + fuzz::kLongestWaitUs, sink);
    auto expected = DecodeWhole(bytes, cut, cp437, false);
    const auto rest = DecodeWhole(bytes + cut, count - cut, cp437, false);
    expected.insert(expected.end(), rest.begin(), rest.end());
    Require(sink.events == expected);

    // The first few points where nothing is pending.
    KeyDecoder stepping;
    stepping.SetCp437(cp437);
    RecordingSink steps;
    int checked = 0;
    for (std::size_t i = 0; i < count && checked < 4; ++i) {
        stepping.Feed(bytes + i, 1, fuzz::kStartUs, steps);
        if (stepping.Deadline() != 0 || (i + seed) % 3 != 0) continue;
        ++checked;
        auto joined = steps.events;
        const auto tail = DecodeWhole(bytes + i + 1, count - i - 1, cp437, false);
        joined.insert(joined.end(), tail.begin(), tail.end());
        Require(joined == whole);
    }
}

// Without Esc and, for a UTF-8 terminal, without bytes past ASCII, every byte is one event.
void CheckPlainText(const std::uint8_t* bytes, std::size_t count, bool cp437, const std::vector<KeyEvent>& whole) {
    const bool plain = std::none_of(bytes, bytes + count, [cp437](std::uint8_t b) { return b == kEsc || (!cp437 && b >= 0x80); });
    if (!plain) return;
    Require(whole.size() == count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        KeyEvent expected{KeyEvent::Key, b, 0, 0};
        if (b == kCtrlC) expected = {KeyEvent::Break, 0, 0, 0};
        else if (b == 0) expected.word = 0x0300;
        else if (b == 0x7F) expected.word = 8;  // DEL is the PC's Backspace
        Require(whole[i] == expected);
    }
}

constexpr std::uint8_t kCr = 13, kLf = 10;

bool EndsEnter(const std::uint8_t* bytes, std::size_t i) {
    return i > 0 && bytes[i - 1] == kCr && (bytes[i] == kLf || bytes[i] == 0);
}

// An LF or NUL straight after a CR in one read is part of that Enter: the whole read gives
// what its pieces give when it is cut right after each such CR and those bytes are left out.
void CheckEnterTakesItsLineFeed(const std::uint8_t* bytes, std::size_t count, bool cp437,
                                const std::vector<KeyEvent>& whole) {
    KeyDecoder decoder;
    decoder.SetCp437(cp437);
    RecordingSink sink;
    std::size_t from = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!EndsEnter(bytes, i)) continue;
        decoder.Feed(bytes + from, i - from, fuzz::kStartUs, sink);
        from = i + 1;
    }
    decoder.Feed(bytes + from, count - from, fuzz::kStartUs, sink);
    decoder.Tick(fuzz::kStartUs + fuzz::kLongestWaitUs, sink);
    Require(sink.events == whole);
}

// The input with every such LF or NUL made an 'x', so that nowhere but there does the way
// the bytes are cut into reads matter.
std::vector<std::uint8_t> WithoutEnterPairs(const std::uint8_t* bytes, std::size_t count) {
    std::vector<std::uint8_t> out(bytes, bytes + count);
    for (std::size_t i = 0; i < count; ++i) {
        if (EndsEnter(bytes, i)) out[i] = 'x';
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool cp437 = (data[0] & 1) != 0;
    const std::uint8_t seed = data[1];
    const std::size_t count = size - 2;
    CheckEnterTakesItsLineFeed(data + 2, count, cp437, DecodeWhole(data + 2, count, cp437, false));
    const std::vector<std::uint8_t> input = WithoutEnterPairs(data + 2, count);
    const std::uint8_t* bytes = input.data();

    const auto whole = DecodeWhole(bytes, count, cp437, false);
    CheckEvents(whole, bytes, count);
    CheckPlainText(bytes, count, cp437, whole);
    CheckSplitFeeding(bytes, count, cp437, seed, whole);
    CheckByteByByte(bytes, count, cp437, whole);
    CheckPiecesAreIndependent(bytes, count, cp437, seed, whole);
    CheckSequenceStaysWhole(bytes, count, cp437);
    CheckAltLetters(cp437);
    return 0;
}
