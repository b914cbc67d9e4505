// What the key decoder told its sink, in order, so two ways of feeding the same bytes can be
// compared event for event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "presenters/terminal/KeyDecoder.h"

namespace fuzz {

struct KeyEvent {
    enum Kind : std::uint8_t { Key, Break, Report } kind = Key;
    std::uint16_t word = 0;
    int row = 0, column = 0;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class RecordingSink : public presenters::terminal::KeySink {
public:
    std::vector<KeyEvent> events;
    void OnKey(std::uint16_t word) override { events.push_back({KeyEvent::Key, word, 0, 0}); }
    void OnBreak() override { events.push_back({KeyEvent::Break, 0, 0, 0}); }
    void OnCursorReport(int row, int column) override { events.push_back({KeyEvent::Report, 0, row, column}); }
};

// A broken invariant stops the run where it broke, so the fuzzer keeps the input.
inline void Require(bool holds) {
    if (!holds) __builtin_trap();
}

inline constexpr std::uint64_t kStartUs = 1'000'000;
// The longest the decoder waits for the rest of anything: a control string's time-out.
inline constexpr std::uint64_t kLongestWaitUs = presenters::terminal::KeyDecoder::kStringTimeoutUs;

// The events of `count` bytes fed at once to a fresh decoder, then left alone until whatever
// was pending has timed out.
inline std::vector<KeyEvent> DecodeWhole(const std::uint8_t* bytes, std::size_t count, bool cp437,
                                         bool expectReport) {
    presenters::terminal::KeyDecoder decoder;
    decoder.SetCp437(cp437);
    decoder.ExpectCursorReport(expectReport);
    RecordingSink sink;
    decoder.Feed(bytes, count, kStartUs, sink);
    decoder.Tick(kStartUs + kLongestWaitUs, sink);
    Require(decoder.Deadline() == 0);
    return sink.events;
}

}  // namespace fuzz
