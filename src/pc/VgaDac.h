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
#pragma once

#include <array>
#include <cstdint>

namespace pc {

struct DacColour {
    std::uint8_t red = 0, green = 0, blue = 0;  // 0-63 each
    friend bool operator==(const DacColour&, const DacColour&) = default;
};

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
