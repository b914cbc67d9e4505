// Builds small 31-instrument, 4-channel modules in code, byte by byte as the format lays
// them out, so each test states the song it plays.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace modfixture {

// Amiga periods of a few notes (octave 2 of ProTracker's table).
inline constexpr int kC2 = 428;
inline constexpr int kA2 = 254;

struct Cell {
    int sample = 0;  // 1-31, 0: none
    int period = 0;  // 0: no note
    int effect = 0;
    int param = 0;
};

struct Instrument {
    std::vector<std::int8_t> data;  // an even number of bytes
    int volume = 64;
    bool looped = true;  // the whole sample repeats
};

struct Module {
    std::string signature = "M.K.";
    std::vector<int> orders;
    int restart = 0x7F;  // what ProTracker itself writes
    std::vector<std::array<Cell, 64 * 4>> patterns;
    std::array<Instrument, 31> instruments{};

    Cell& At(int pattern, int row, int channel) {
        if (patterns.size() <= static_cast<std::size_t>(pattern)) patterns.resize(pattern + 1);
        return patterns[pattern][row * 4 + channel];
    }

    std::string Bytes() const {
        std::string b(20, '\0');
        b.replace(0, 7, "fixture");
        auto put16 = [&](int v) {
            b += static_cast<char>(v >> 8 & 0xFF);
            b += static_cast<char>(v & 0xFF);
        };
        for (const Instrument& ins : instruments) {
            b += std::string(22, '\0');
            const int words = static_cast<int>(ins.data.size() / 2);
            put16(words);
            b += '\0';  // finetune
            b += static_cast<char>(ins.volume);
            put16(0);
            put16(ins.looped && words > 1 ? words : 1);
        }
        b += static_cast<char>(orders.size());
        b += static_cast<char>(restart);
        for (int i = 0; i < 128; ++i) {
            b += static_cast<char>(i < static_cast<int>(orders.size()) ? orders[i] : 0);
        }
        b += signature;
        for (const auto& pattern : patterns) {
            for (const Cell& c : pattern) {
                b += static_cast<char>((c.sample & 0xF0) | (c.period >> 8 & 0x0F));
                b += static_cast<char>(c.period & 0xFF);
                b += static_cast<char>((c.sample & 0x0F) << 4 | (c.effect & 0x0F));
                b += static_cast<char>(c.param);
            }
        }
        for (const Instrument& ins : instruments) b.append(ins.data.begin(), ins.data.end());
        return b;
    }
};

// A square wave of `period` bytes, full swing: one cycle of a tone that loops.
inline std::vector<std::int8_t> SquareSample(int bytes, int period = 32) {
    std::vector<std::int8_t> data(bytes);
    for (int i = 0; i < bytes; ++i) data[i] = (i % period) < period / 2 ? 100 : -100;
    return data;
}

// One square-wave sample, one note on channel 1 at order 0: the smallest module that plays.
inline Module OneNote(int sampleBytes) {
    Module m;
    m.orders = {0};
    m.instruments[0].data = SquareSample(sampleBytes);
    m.At(0, 0, 0) = {1, kC2, 0, 0};
    return m;
}

}  // namespace modfixture
