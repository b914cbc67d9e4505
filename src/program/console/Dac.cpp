/*
 * Reaches one VGA palette entry per call: the index goes to an address port, then three bytes pass
 * through the shared data port.
 */
#include "program/console/Dac.h"

#include "pc/Machine.h"

using pc::Pc;

namespace {
constexpr std::uint16_t kDacReadAddress = 0x3C7;
constexpr std::uint16_t kDacWriteAddress = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;
}  // namespace

void SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    pc::Machine& machine = Pc();
    machine.Out(kDacWriteAddress, index);
    machine.Out(kDacData, red);
    machine.Out(kDacData, green);
    machine.Out(kDacData, blue);
}

void GetDacEntry(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    pc::Machine& machine = Pc();
    // The DAC steps from red to green to blue by itself after each read, so these three must stay
    // in order.
    machine.Out(kDacReadAddress, index);
    red = machine.In(kDacData);
    green = machine.In(kDacData);
    blue = machine.In(kDacData);
}
