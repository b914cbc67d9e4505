// Writes a 31-instrument, 4-channel module byte by byte as the format lays it out (the
// layout is in sound/ModuleFormat.h). The demo tune is made with it, and so are the small
// modules the tests play, so each states its song as data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace modwriter {

struct Cell {
    int instrument = 0;  // 1-31, 0: none
    int period = 0;      // Amiga period; 0: no note
    int effect = 0;
    int param = 0;
};

struct Instrument {
    std::string name;               // at most 22 bytes are kept
    std::vector<std::int8_t> data;  // an even number of bytes
    int volume = 64;
    bool looped = false;  // the whole sample repeats: a single cycle of a tone
};

using Pattern = std::array<Cell, 64 * 4>;

struct Module {
    std::string title;
    std::string signature = "M.K.";
    std::vector<int> orders;
    int restart = 0x7F;  // what ProTracker itself writes
    std::vector<Pattern> patterns;
    std::array<Instrument, 31> instruments{};

    Cell& At(int pattern, int row, int channel) {
        if (patterns.size() <= static_cast<std::size_t>(pattern)) patterns.resize(static_cast<std::size_t>(pattern) + 1);
        return patterns[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(row * 4 + channel)];
    }

    std::string Bytes() const {
        std::string b = title;
        b.resize(20, '\0');
        auto put16 = [&](std::size_t v) {
            b += static_cast<char>(v >> 8 & 0xFF);
            b += static_cast<char>(v & 0xFF);
        };
        for (const Instrument& ins : instruments) {
            std::string name = ins.name;
            name.resize(22, '\0');
            b += name;
            const std::size_t words = ins.data.size() / 2;
            put16(words);
            b += '\0';  // finetune
            b += static_cast<char>(ins.volume);
            put16(0);                                      // loop start
            put16(ins.looped && words > 1 ? words : 1);    // one word: no loop
        }
        b += static_cast<char>(orders.size());
        b += static_cast<char>(restart);
        for (std::size_t i = 0; i < 128; ++i) b += static_cast<char>(i < orders.size() ? orders[i] : 0);
        b += signature;
        for (const Pattern& pattern : patterns) {
            for (const Cell& c : pattern) {
                b += static_cast<char>((c.instrument & 0xF0) | (c.period >> 8 & 0x0F));
                b += static_cast<char>(c.period & 0xFF);
                b += static_cast<char>((c.instrument & 0x0F) << 4 | (c.effect & 0x0F));
                b += static_cast<char>(c.param);
            }
        }
        for (const Instrument& ins : instruments) b.append(ins.data.begin(), ins.data.end());
        return b;
    }
};

}  // namespace modwriter
