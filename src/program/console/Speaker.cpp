#include "program/console/Speaker.h"

#include "pc/Machine.h"

using pc::Pc;

namespace {
constexpr std::uint16_t kChannel2 = 0x42;
constexpr std::uint16_t kTimerControl = 0x43;
constexpr std::uint16_t kSystemControlB = 0x61;
constexpr std::uint8_t kChannel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3
constexpr std::uint8_t kGateAndSpeaker = 3;          // bits 0 and 1 of port 61h
// The program works its divisors out from the timer's 1 193 181.8 Hz cut down to a whole
// number; the timer itself (pc/Timer.h) divides its true clock, rounded, by what it is given.
constexpr unsigned kTimerInputHz = 1193181;
}  // namespace

void ToneOn(unsigned hz) {
    if (hz <= 18) return;  // the divisor would not fit the counter's 16 bits
    const unsigned divisor = kTimerInputHz / hz;
    pc::Machine& machine = Pc();
    machine.Out(kTimerControl, kChannel2SquareWave);
    machine.Out(kChannel2, static_cast<std::uint8_t>(divisor & 0xFF));
    machine.Out(kChannel2, static_cast<std::uint8_t>(divisor >> 8));
    machine.Out(kSystemControlB, static_cast<std::uint8_t>(machine.In(kSystemControlB) | kGateAndSpeaker));
}

void ToneOff() {
    pc::Machine& machine = Pc();
    machine.Out(kSystemControlB, static_cast<std::uint8_t>(machine.In(kSystemControlB) & ~kGateAndSpeaker));
}
