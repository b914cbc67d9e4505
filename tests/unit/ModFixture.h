// Small 31-instrument, 4-channel modules built in code with the module writer the demo tune
// uses, so each test states the song it plays.
#pragma once

#include <cstdint>
#include <vector>

#include "../../tools/demo-module/ModuleWriter.h"

namespace modfixture {

using modwriter::Cell;
using modwriter::Instrument;
using modwriter::Module;

// Amiga periods of a few notes (octave 2 of ProTracker's table).
inline constexpr int kC2 = 428;
inline constexpr int kA2 = 254;

// A square wave of `period` bytes at `level`: one cycle of a tone that loops.
inline std::vector<std::int8_t> SquareSample(int bytes, int period = 32, int level = 100) {
    std::vector<std::int8_t> data(static_cast<std::size_t>(bytes));
    for (int i = 0; i < bytes; ++i) {
        data[static_cast<std::size_t>(i)] = static_cast<std::int8_t>((i % period) < period / 2 ? level : -level);
    }
    return data;
}

// A sample that repeats whole, at full volume.
inline Instrument Looped(std::vector<std::int8_t> data) { return {"", std::move(data), 64, true}; }

// One square-wave sample, one note on channel 1 at order 0: the smallest module that plays.
inline Module OneNote(int sampleBytes) {
    Module m;
    m.title = "fixture";
    m.orders = {0};
    m.instruments[0] = Looped(SquareSample(sampleBytes));
    m.At(0, 0, 0) = {1, kC2, 0, 0};
    return m;
}

}  // namespace modfixture
