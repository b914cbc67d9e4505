// The key words the terminal's decoder gives for a terminal's bytes, for tests that hold
// other presenters' keys against them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presenters/terminal/KeyDecoder.h"

namespace presenters::testmachine {

class RecordedWords : public presenters::terminal::KeySink {
public:
    static constexpr std::uint16_t kBreak = 0xFFFF;  // a Ctrl+Break among the words
    std::vector<std::uint16_t> words;
    void OnKey(std::uint16_t word) override { words.push_back(word); }
    void OnBreak() override { words.push_back(kBreak); }
    void OnCursorReport(int, int) override {}
};

// All at once, and with any lone Esc's time run out.
inline std::vector<std::uint16_t> TerminalWords(const std::string& bytes) {
    presenters::terminal::KeyDecoder decoder;
    RecordedWords sink;
    decoder.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 0, sink);
    decoder.Tick(1'000'000, sink);
    return sink.words;
}

}  // namespace presenters::testmachine
