/*
 * Keys enter at the tail and leave oldest first.
 */
#include "pc/KeyboardBios.h"

namespace pc {

bool KeyboardBios::Push(std::uint16_t word) {
    if (Full()) return false;
    words_[tail_] = word;
    tail_ = Next(tail_);
    return true;
}

std::uint16_t KeyboardBios::Pop() {
    const std::uint16_t word = words_[head_];
    // Advancing when empty would make the ring look full.
    if (Available()) head_ = Next(head_);
    return word;
}

}  // namespace pc
