// The demo tune: a short piece of our own in A minor (Am, F, C, G), every sample synthesised
// here and every pattern written out below, laid down as a 31-instrument, 4-channel module.
// Header-only so the tool's test can compose the same bytes.
#pragma once

#include <array>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <numbers>
#include <string_view>
#include <vector>

#include "ModuleWriter.h"

namespace demo {

using modwriter::Cell;
using modwriter::Pattern;
using Sample = modwriter::Instrument;

// A note as trackers write it, "A-2" or "C#3", octaves 1 to 3, to its Amiga period. The
// period halves every octave from 856 for C-1.
inline int Period(std::string_view note) {
    static constexpr std::string_view kNames = "C-C#D-D#E-F-F#G-G#A-A#B-";
    const int semitone = static_cast<int>(kNames.find(note.substr(0, 2))) / 2;
    const int n = (note[2] - '1') * 12 + semitone;
    return static_cast<int>(std::lround(856.0 / std::pow(2.0, n / 12.0)));
}

inline int Semitones(int period, int steps) {
    return static_cast<int>(std::lround(period / std::pow(2.0, steps / 12.0)));
}

// Instruments, numbered as the patterns use them.
enum : int { kBass = 1, kLead, kKick, kSnare, kHat, kArp };

// Sample rate of a sample played at C-2 (period 428): PAL Paula clock / 2 / period.
inline constexpr double kC2Rate = 3546895.0 / 428;

inline std::vector<std::int8_t> Cycle(int length, double (*shape)(double)) {
    std::vector<std::int8_t> data(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) {
        data[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(std::lround(shape(double(i) / length) * 100));
    }
    return data;
}

// A drum: `tone` Hz falling to `toneEnd`, mixed with noise, under a decaying envelope.
inline std::vector<std::int8_t> Drum(int length, double rate, double tone, double toneEnd,
                                     double noise, double decay) {
    std::vector<std::int8_t> data(static_cast<std::size_t>(length));
    std::uint32_t seed = 0x2545F491u;
    double phase = 0;
    double last = 0;
    for (int i = 0; i < length; ++i) {
        const double t = i / rate;
        const double hz = toneEnd + (tone - toneEnd) * std::exp(-t * 25);
        phase += hz / rate;
        seed = seed * 1664525u + 1013904223u;
        const double white = static_cast<double>(seed >> 8) / double(1 << 24) * 2 - 1;
        const double hiss = white - last * 0.6;  // tilted towards the top end
        last = white;
        const double v = ((1 - noise) * std::sin(2 * std::numbers::pi * phase) + noise * hiss) * std::exp(-t * decay);
        data[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(std::lround(std::clamp(v, -1.0, 1.0) * 120));
    }
    return data;
}

inline std::array<Sample, 31> Instruments() {
    std::array<Sample, 31> s{};
    s[kBass - 1] = {"bass", Cycle(64, [](double x) {
                        const double saw = 2 * x - 1;
                        return 0.7 * saw + 0.3 * (x < 0.5 ? 1.0 : -1.0);
                    }), 48, true};
    s[kLead - 1] = {"lead", Cycle(32, [](double x) {
                        return 0.8 * std::sin(2 * std::numbers::pi * x) + 0.25 * std::sin(6 * std::numbers::pi * x);
                    }), 40, true};
    s[kKick - 1] = {"kick", Drum(2400, kC2Rate, 160, 45, 0.05, 9), 64, false};
    s[kSnare - 1] = {"snare", Drum(1600, kC2Rate, 190, 170, 0.7, 16), 52, false};
    s[kHat - 1] = {"hat", Drum(800, kC2Rate * 2, 0, 0, 1.0, 60), 30, false};
    s[kArp - 1] = {"arp", Cycle(32, [](double x) { return x < 0.5 ? 4 * x - 1 : 3 - 4 * x; }), 22, true};
    return s;
}

struct Chord {
    const char* bassRoot;  // octave 1
    const char* arpRoot;   // octave 2
    int arpeggio;          // effect 0xy: the chord's third and fifth above the root
};
inline constexpr std::array<Chord, 4> kProgression = {{
    {"A-1", "A-2", 0x37},  // A minor
    {"F-1", "F-2", 0x47},  // F major
    {"C-1", "C-2", 0x47},  // C major
    {"G-1", "G-2", 0x47},  // G major
}};

struct MelodyNote {
    int row;
    const char* note;
};

inline Pattern Compose(bool drums, bool snare, const std::vector<MelodyNote>& melody) {
    Pattern p{};
    auto at = [&](int row, int channel) -> Cell& { return p[static_cast<std::size_t>(row * 4 + channel)]; };
    for (int chord = 0; chord < 4; ++chord) {
        const Chord& c = kProgression[static_cast<std::size_t>(chord)];
        const int base = chord * 16;
        // Channel 1: kick on the first and third beat, snare on the others, hats between.
        for (int beat = 0; beat < 4; ++beat) {
            const int row = base + beat * 4;
            if (beat % 2 == 0 && drums) at(row, 0) = {kKick, Period("C-2")};
            if (beat % 2 == 1) at(row, 0) = snare ? Cell{kSnare, Period("C-2")} : Cell{kHat, Period("C-3")};
            at(row + 2, 0) = {kHat, Period("C-3")};
        }
        // Channel 2: the bass, plucked: each note fades until the next.
        const int root = Period(c.bassRoot);
        const std::array<std::pair<int, int>, 4> bass = {{{0, root}, {6, root}, {8, Semitones(root, 12)},
                                                          {12, Semitones(root, 7)}}};
        for (const auto& [offset, period] : bass) at(base + offset, 1) = {kBass, period};
        for (int row = base; row < base + 16; ++row) {
            if (at(row, 1).period == 0) at(row, 1) = {0, 0, 0xA, 0x03};
        }
        // Channel 3: the chord as an arpeggio, held for its four beats.
        at(base, 2) = {kArp, Period(c.arpRoot), 0x0, c.arpeggio};
        for (int row = base + 1; row < base + 16; ++row) at(row, 2) = {0, 0, 0x0, c.arpeggio};
    }
    // Channel 4: the tune, each note dying away slowly.
    for (const MelodyNote& n : melody) at(n.row, 3) = {kLead, Period(n.note)};
    for (int row = 0; row < 64; ++row) {
        if (at(row, 3).period == 0) at(row, 3) = {0, 0, 0xA, 0x01};
    }
    return p;
}

inline std::vector<Pattern> Patterns() {
    Pattern intro = Compose(true, false, {});
    intro[0].effect = 0xF;  // six ticks a row at 125 BPM: four rows a beat
    intro[0].param = 6;
    const Pattern theme = Compose(true, true, {
        {0, "A-2"}, {4, "C-3"}, {6, "B-2"}, {8, "A-2"}, {12, "E-2"},
        {16, "F-2"}, {20, "A-2"}, {22, "C-3"}, {24, "A-2"}, {28, "G-2"},
        {32, "E-2"}, {36, "G-2"}, {38, "C-3"}, {40, "E-3"}, {44, "D-3"},
        {48, "B-2"}, {52, "D-3"}, {54, "C-3"}, {56, "B-2"}, {60, "G-2"},
    });
    const Pattern answer = Compose(true, true, {
        {0, "E-3"}, {2, "D-3"}, {4, "C-3"}, {8, "B-2"}, {10, "C-3"}, {12, "A-2"},
        {16, "C-3"}, {18, "A-2"}, {20, "F-2"}, {24, "A-2"}, {26, "C-3"}, {28, "F-3"},
        {32, "E-3"}, {34, "D-3"}, {36, "C-3"}, {40, "G-2"}, {44, "C-3"},
        {48, "D-3"}, {52, "B-2"}, {56, "G-2"}, {58, "A-2"}, {60, "B-2"},
    });
    return {intro, theme, answer};
}

// Intro, theme, answer, theme, answer; then round again from the intro.
inline constexpr std::array<int, 5> kOrders = {0, 1, 2, 1, 2};

inline std::string ModuleBytes() {
    modwriter::Module m;
    m.title = "zyphgen demo";
    m.orders.assign(kOrders.begin(), kOrders.end());
    m.patterns = Patterns();
    m.instruments = Instruments();
    return m.Bytes();
}

}  // namespace demo
