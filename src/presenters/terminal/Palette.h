// The terminal's 16-colour palette as OSC 4 speaks it: the queries, the settings and the
// answers. Pure. One `index;colour` pair per OSC 4 everywhere: st 0.9 applies only the first
// pair of a sequence that has several.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pc/VgaDac.h"

namespace presenters::terminal {

constexpr int kPaletteEntries = 16;

// An answer's colour, as long as it may be to be kept and sent back as it came.
constexpr std::size_t kMaxPaletteColourText = 24;

void AppendPaletteQuery(int index, std::string& out);
// `colour` in any form the terminal takes: "#rrggbb", or "rgb:..." as one of its answers gave.
void AppendPaletteSetting(int index, std::string_view colour, std::string& out);
std::string PaletteColourText(pc::Rgb c);  // "#rrggbb"

// The colour of an X colour name as terminals answer with it: rgb:h/h/h with one
// to four hex digits a component, or #rgb, #rrggbb, #rrrrggggbbbb; each component's top 8
// bits. Empty for anything else.
std::optional<pc::Rgb> ColourOf(std::string_view text);

struct PaletteAnswer {
    int index = 0;
    std::string_view colour;  // within the body it was read from
};
// The body of an OSC answer ("4;1;rgb:cdcd/0000/0000"), or empty where it is not a palette
// entry's, or its colour is not one ColourOf reads, or too long to keep.
std::optional<PaletteAnswer> ReadPaletteAnswer(std::string_view body);

// The palette given back: each entry set to what the terminal answered, one OSC 4 apiece,
// then OSC 104 with the entries named, for terminals that keep a default apart from what is
// set. rxvt-unicode 9.30 ignores OSC 104 in every form and st 0.9 resets only the first
// entry listed, so the settings carry the restore; mlterm 3.9 swallows what follows a bare
// OSC 104, hence the list.
void AppendPaletteBack(const std::array<std::string, kPaletteEntries>& colours, std::string& out);

}  // namespace presenters::terminal
