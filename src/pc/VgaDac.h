// The VGA DAC and the attribute controller's palette registers.
//
//   3C8h (W): PEL address, write mode. Sets the entry the next three data writes go to.
//   3C7h (W): PEL address, read mode.  Sets the entry the next three data reads come from.
//   3C7h (R): DAC state: 00b after a read-mode address, 11b after a write-mode address.
//   3C9h (R/W): PEL data. Red, green, blue in turn, 6 bits each; after the third the
//               address moves to the next entry by itself.
//
// In the 16-colour text modes a cell's colour number 0-15 first goes through the attribute
// controller's palette registers, whose power-on values send it to DAC entries 0-5, 20, 7
// and 56-63: the 64-entry EGA-compatible set.
//
// Every presenter shows the DAC through the colours and the attribute reading below, so a
// colour mid-fade is the same in a terminal, a page and a window.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

struct DacColour {
    std::uint8_t red = 0, green = 0, blue = 0;  // 0-63 each
    friend bool operator==(const DacColour&, const DacColour&) = default;
};

// A colour as the screen shows it, 0-255 a component.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The DAC's 6-bit level on the 0-255 scale. The VGA's DAC is a linear 6-bit converter whose
// output runs from black at 0 to the full 0.7 V at 63, so level v is v/63 of full scale: the
// 8-bit value nearest that fraction, round(v * 255 / 63), is what a monitor or a capture of
// the analogue signal sees. (Repeating the top bits below, (v << 2) | (v >> 4), is a cheaper
// guess that is one step off for ten levels.) One table, read by every presenter.
inline constexpr std::array<std::uint8_t, 64> kDacLevelTo8Bits = [] {
    std::array<std::uint8_t, 64> table{};
    for (int v = 0; v < 64; ++v) table[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>((v * 255 + 31) / 63);
    return table;
}();

constexpr std::uint8_t WidenDacLevel(std::uint8_t level) { return kDacLevelTo8Bits[level & 63]; }
constexpr Rgb WidenDacColour(const DacColour& c) {
    return Rgb{WidenDacLevel(c.red), WidenDacLevel(c.green), WidenDacLevel(c.blue)};
}

// A text cell's attribute byte as the attribute controller reads it in mode 3: bits 0-3 the
// foreground colour, 4-6 the background, and bit 7 blinks the character (blink mode, the
// BIOS's default) rather than brightening the background, so backgrounds are 0-7 only.
struct TextAttribute {
    int foreground = 7, background = 0;
    bool blinks = false;
    friend bool operator==(const TextAttribute&, const TextAttribute&) = default;
};
constexpr TextAttribute ReadAttribute(std::uint8_t attribute) {
    return TextAttribute{attribute & 15, (attribute >> 4) & 7, (attribute & 0x80) != 0};
}

class VgaDac {
public:
    static constexpr int kEntries = 256;

    VgaDac();  // the power-on (mode 3) palette

    void WritePort(std::uint16_t port, std::uint8_t value);
    std::uint8_t ReadPort(std::uint16_t port);

    const DacColour& Entry(int index) const { return entries_[index]; }
    // The DAC entry a text colour 0-15 is shown through.
    int EntryOfTextColour(int colour) const { return attributePalette_[colour & 15]; }
    const DacColour& TextColour(int colour) const { return entries_[EntryOfTextColour(colour)]; }
    // The 16 text colours as the screen shows them now.
    std::array<Rgb, 16> TextPalette() const;

    std::uint64_t Generation() const { return generation_; }

    static DacColour PowerOnEntry(int index);

private:
    std::array<DacColour, kEntries> entries_{};
    std::array<std::uint8_t, 16> attributePalette_{};
    std::uint8_t writeIndex_ = 0, readIndex_ = 0;
    int writeComponent_ = 0, readComponent_ = 0;
    bool lastAddressWasRead_ = false;
    DacColour pending_{};
    std::uint64_t generation_ = 0;
};

}  // namespace pc
