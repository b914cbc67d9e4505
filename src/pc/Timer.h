// The 8254 programmable interval timer, as far as the program reaches it, and the BIOS
// services built on its channel 0.
//   43h (W): control word. B6h = channel 2, low byte then high byte, mode 3 (square wave).
//   42h (R/W): channel 2 count. The output is the input clock divided by it (a count of 0
//              means 65 536). The clock is the PC's 14.31818 MHz crystal divided by 12:
//              1 193 181.8 Hz, which the hardware gives and this rounds to 1 193 182.
//   61h (R/W): bit 0 gates channel 2, bit 1 connects its output to the speaker; the
//              speaker sounds only with both set.
// Channel 0 ticks the BIOS clock 18.2 times a second (every 54.9 ms). Interrupt 15h,
// function 86h, waits CX:DX microseconds.
#pragma once

#include <cstdint>

namespace pc {

class Platform;
class SpeakerSound;

class Timer {
public:
    static constexpr std::uint32_t kInputClockHz = 1193182;

    explicit Timer(Platform& platform) : platform_(platform) {}

    // Where the speaker is heard; null (or a sound that cannot carry it) leaves it to the
    // platform.
    void SetSpeakerSound(SpeakerSound* sound) { speakerSound_ = sound; }

    void WritePort(std::uint16_t port, std::uint8_t value);
    std::uint8_t ReadPort(std::uint16_t port) const;

    // What the speaker is doing now: its frequency, or 0 when silent.
    unsigned SpeakerHz() const;

    // Interrupt 15h, function 86h. A host may wake late; what a wait overslept, measured when
    // it returned, is taken from the next wait that follows closely, so a run of waits lasts
    // what their sum says. Only the oversleep is carried: the program's own time between two
    // waits (reading a key, say) is its own and shortens nothing.
    void TimedWait(std::uint16_t cx, std::uint16_t dx);

    // CX and DX as the last timed wait was given them.
    std::uint16_t LastWaitCx() const { return lastCx_; }
    std::uint16_t LastWaitDx() const { return lastDx_; }

private:
    void NotifySpeaker();

    Platform& platform_;
    SpeakerSound* speakerSound_ = nullptr;
    std::uint16_t channel2Count_ = 0;
    bool channel2HighNext_ = false;
    std::uint8_t channel2Latch_ = 0;
    std::uint8_t port61_ = 0;
    unsigned lastSpeakerHz_ = 0;
    std::uint64_t overslept_ = 0;  // not yet taken from a later wait
    std::uint64_t lastReturn_ = 0;  // when the last wait returned
    std::uint16_t lastCx_ = 0, lastDx_ = 0;
};

}  // namespace pc
