/*
 * Keeps 256 colour entries that the program changes through ports and presenters read as 16 text
 * colours. A write address picks an entry, data writes gather in a pending colour, and the third
 * stores it, steps on and raises the generation. Reads keep their own index and component count,
 * so they do not disturb a half-written colour.
 */
#include "pc/VgaDac.h"

namespace pc {

namespace {
constexpr std::uint16_t kReadAddress = 0x3C7;
constexpr std::uint16_t kWriteAddress = 0x3C8;
constexpr std::uint16_t kData = 0x3C9;
constexpr std::array<std::uint8_t, 16> kPowerOnAttributePalette = {
    0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
}  // namespace

// The EGA-compatible set: bits 2/1/0 are red/green/blue at 2/3 intensity (42), bits 5/4/3 add
// 1/3 (21). The BIOS loads it into entries 0-63 for the text modes; the rest repeat it.
DacColour VgaDac::PowerOnEntry(int index) {
    const int i = index & 63;
    auto level = [i](int high, int low) {
        return static_cast<std::uint8_t>(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
    };
    // Entry 20 (010100b) has bits 2 and 4 set: red 42, green 21, blue 0, the brown of text colour
    // 6.
    return DacColour{level(2, 5), level(1, 4), level(0, 3)};
}

std::array<Rgb, 16> VgaDac::TextPalette() const {
    std::array<Rgb, 16> palette{};
    // The attribute palette comes first, so text colour 8 shows entry 56, not entry 8.
    for (int i = 0; i < 16; ++i) palette[static_cast<std::size_t>(i)] = WidenDacColour(TextColour(i));
    return palette;
}

VgaDac::VgaDac() : attributePalette_(kPowerOnAttributePalette) {
    for (int i = 0; i < kEntries; ++i) entries_[i] = PowerOnEntry(i);
}

void VgaDac::WritePort(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case kWriteAddress:
        writeIndex_ = value;
        // A new address drops a half-sent colour, so the next data byte is red again.
        writeComponent_ = 0;
        lastAddressWasRead_ = false;
        break;
    case kReadAddress:
        readIndex_ = value;
        readComponent_ = 0;
        lastAddressWasRead_ = true;
        break;
    case kData: {
        const auto six = static_cast<std::uint8_t>(value & 63);  // the DAC keeps 6 bits
        if (writeComponent_ == 0) pending_.red = six;
        else if (writeComponent_ == 1) pending_.green = six;
        else pending_.blue = six;
        if (++writeComponent_ == 3) {
            // The entry changes as a whole once its blue arrives.
            entries_[writeIndex_] = pending_;
            // The 8-bit index wraps, so entry 0 follows entry 255.
            ++writeIndex_;
            writeComponent_ = 0;
            ++generation_;
        }
        break;
    }
    default:
        break;
    }
}

std::uint8_t VgaDac::ReadPort(std::uint16_t port) {
    if (port == kReadAddress) return lastAddressWasRead_ ? 0x00 : 0x03;
    if (port != kData) return 0xFF;
    const DacColour& entry = entries_[readIndex_];
    const std::uint8_t value =
        readComponent_ == 0 ? entry.red : readComponent_ == 1 ? entry.green : entry.blue;
    if (++readComponent_ == 3) {
        ++readIndex_;
        readComponent_ = 0;
    }
    return value;
}

}  // namespace pc
