/*
 * Writes and reads the OSC 4 text that asks for, sets and reports palette entries. The append
 * functions add to the caller's string without clearing it, so several requests can go out in one
 * write. Reading runs the other way: ReadPaletteAnswer checks the entry number, then has ColourOf
 * parse the colour, which hands each component to Component. Nothing is kept between calls, and
 * malformed text gives an empty optional.
 */
#include "presenters/terminal/Palette.h"

#include <charconv>

namespace presenters::terminal {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes one or two decimal digits, so the index must lie in 0 to 99: 7 gives "7", 12 gives "12".
void AppendIndex(int index, std::string& out) {
    if (index >= 10) out += static_cast<char>('0' + index / 10);
    out += static_cast<char>('0' + index % 10);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One component of 1-4 hex digits, as its top 8 bits (one digit repeated): terminals write
// an 8-bit level widened either way, rxvt-unicode 9.30 as 9700, xterm as 9797, and both are
// the level 97 that was set.
std::optional<std::uint8_t> Component(std::string_view digits) {
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
    }
    // Multiplying by 17 repeats the digit, f becoming ff. It needs its own branch because size - 2
    // would wrap around below for a single digit.
    if (digits.size() == 1) return static_cast<std::uint8_t>(value * 17);
    // Drops the digits past the first two: 9700 and 9797 are both shifted by 8 bits to 97, and two
    // digits are not shifted at all.
    return static_cast<std::uint8_t>(value >> (4 * (digits.size() - 2)));
}

}  // namespace

void AppendPaletteQuery(int index, std::string& out) {
    out += "\x1b]4;";
    AppendIndex(index, out);
    out += ";?\x1b\\";
}

void AppendPaletteSetting(int index, std::string_view colour, std::string& out) {
    out += "\x1b]4;";
    AppendIndex(index, out);
    out += ';';
    out += colour;
    out += "\x1b\\";
}

std::string PaletteColourText(pc::Rgb c) {
    return {'#', kHex[c.r >> 4], kHex[c.r & 15], kHex[c.g >> 4], kHex[c.g & 15], kHex[c.b >> 4], kHex[c.b & 15]};
}

std::optional<pc::Rgb> ColourOf(std::string_view text) {
    if (text.starts_with("rgb:")) {
        text.remove_prefix(4);
        const std::size_t a = text.find('/');
        if (a == std::string_view::npos) return std::nullopt;
        // Only two slashes are looked for; a third would land in the blue component and fail there
        // as a non-digit.
        const std::size_t b = text.find('/', a + 1);
        if (b == std::string_view::npos) return std::nullopt;
        const auto r = Component(text.substr(0, a));
        const auto g = Component(text.substr(a + 1, b - a - 1));
        const auto bl = Component(text.substr(b + 1));
        if (!r || !g || !bl) return std::nullopt;
        return pc::Rgb{*r, *g, *bl};
    }
    if (text.starts_with('#')) {
        text.remove_prefix(1);
        // Three equal components of at most four digits each, hence a multiple of 3 no longer than
        // 12.
        if (text.empty() || text.size() % 3 != 0 || text.size() > 12) return std::nullopt;
        const std::size_t n = text.size() / 3;
        const auto r = Component(text.substr(0, n));
        const auto g = Component(text.substr(n, n));
        const auto bl = Component(text.substr(2 * n, n));
        if (!r || !g || !bl) return std::nullopt;
        return pc::Rgb{*r, *g, *bl};
    }
    return std::nullopt;
}

std::optional<PaletteAnswer> ReadPaletteAnswer(std::string_view body) {
    if (!body.starts_with("4;")) return std::nullopt;
    body.remove_prefix(2);
    const std::size_t semicolon = body.find(';');
    if (semicolon == std::string_view::npos || semicolon == 0 || semicolon > 2) return std::nullopt;
    int index = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + semicolon, index);
    // The end check refuses trailing characters such as "1x", and the range check refuses "-1" and
    // "16".
    if (error != std::errc{} || end != body.data() + semicolon || index < 0 || index >= kPaletteEntries)
        return std::nullopt;
    const std::string_view colour = body.substr(semicolon + 1);
    if (colour.size() > kMaxPaletteColourText || !ColourOf(colour)) return std::nullopt;
    // The colour still points into the caller's body, so it must be copied before that buffer
    // goes.
    return PaletteAnswer{index, colour};
}

void AppendPaletteBack(const std::array<std::string, kPaletteEntries>& colours, std::string& out) {
    for (int i = 0; i < kPaletteEntries; ++i) {
        const std::string& colour = colours[static_cast<std::size_t>(i)];
        // An empty string means no answer was kept for that entry, so no setting is sent for it.
        if (!colour.empty()) AppendPaletteSetting(i, colour, out);
    }
    out += "\x1b]104;0;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15\x1b\\";
}

}  // namespace presenters::terminal
