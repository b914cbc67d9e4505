// The BIOS keyboard buffer (interrupt 16h): a ring of 16 words at 0040:001E, of which 15 can
// hold keys. Each word is the scan code in the high byte and the character in the low byte;
// a key with no character (an arrow, a function key) has character 0.
//   00h read a key, waiting for one   01h test for a key (ZF set when none)
#pragma once

#include <array>
#include <cstdint>

namespace pc {

class KeyboardBios {
public:
    static constexpr int kCapacity = 15;

    bool Push(std::uint16_t word);  // false when the buffer is full (the PC would beep)
    bool Available() const { return head_ != tail_; }
    bool Full() const { return Next(tail_) == head_; }
    std::uint16_t Pop();
    void Flush() { head_ = tail_; }

private:
    static int Next(int i) { return (i + 1) % (kCapacity + 1); }
    std::array<std::uint16_t, kCapacity + 1> words_{};
    int head_ = 0, tail_ = 0;
};

}  // namespace pc
