/*
 * Maps bytes to glyphs by direct index, and code points back by binary search in a copy of the
 * table sorted by code point.
 */
#include "pc/Cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pc {

namespace {

constexpr std::array<char16_t, 256> kGlyphs = {
#include "pc/Cp437Table.inc"
};

// The reverse map, built once from the same table so the two can never disagree.
struct ReverseEntry {
    char16_t cp;
    std::uint8_t byte;
};
constexpr auto kReverse = [] {
    std::array<ReverseEntry, 256> r{};
    for (int b = 0; b < 256; ++b) r[b] = {kGlyphs[b], static_cast<std::uint8_t>(b)};
    std::sort(r.begin(), r.end(), [](const ReverseEntry& a, const ReverseEntry& b) { return a.cp < b.cp; });
    return r;
}();

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) { return kGlyphs[byte]; }

int UnicodeToCp437(char32_t cp) {
    // Must precede the search: the table holds glyphs for these bytes, not the control characters
    // themselves.
    if (cp < 0x20) return static_cast<int>(cp);
    if (cp > 0xFFFF) return -1;
    const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), cp,
                                     [](const ReverseEntry& e, char32_t v) { return e.cp < v; });
    // lower_bound gives the first entry not below cp, which may be a different, larger character.
    if (it == kReverse.end() || it->cp != cp) return -1;
    return it->byte;
}

}  // namespace pc
