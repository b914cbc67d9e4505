// Keys a presenter has been given that the PC's 15-key BIOS buffer has no room for yet,
// kept in order until the program reads its way down to them. Bounded: a key that finds the
// queue full is refused and the PC's bell rung, as the PC's own keyboard handler beeps at a
// key its full buffer cannot hold. The terminal never gets there, since it reads no more
// from the line than the queue has room for; a paste into a window or the page can.
#pragma once

#include <cstdint>

#include "pc/Machine.h"

namespace pc {

class TypedAhead {
public:
    static constexpr int kCapacity = 256;

    int size() const { return count_; }
    int room() const { return kCapacity - count_; }

    // A key typed: into the BIOS buffer at once when nothing waits before it and there is
    // room. False when the queue was full and the key is dropped; the bell rings once for a
    // run of refused keys.
    bool Type(std::uint16_t word, Machine& machine);

    // As many waiting keys as the BIOS buffer takes, oldest first.
    void MoveTo(Machine& machine);

    // Ctrl+Break: the keys typed before it are thrown away, and the PC is told.
    void Break(Machine& machine);

private:
    bool Push(std::uint16_t word);

    std::uint16_t words_[kCapacity] = {};
    int head_ = 0, count_ = 0;
    bool refusing_ = false;  // the bell has rung for the current run of refused keys
};

}  // namespace pc
