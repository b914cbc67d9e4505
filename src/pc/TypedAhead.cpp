/*
 * Each new key passes through this ring on its way to the BIOS buffer, so it cannot overtake older
 * ones.
 */
#include "pc/TypedAhead.h"

namespace pc {

bool TypedAhead::Push(std::uint16_t word) {
    if (count_ == kCapacity) return false;
    words_[(head_ + count_) % kCapacity] = word;
    ++count_;
    return true;
}

bool TypedAhead::Type(std::uint16_t word, Machine& machine) {
    // Moving waiting keys on first can free a slot in a full ring.
    MoveTo(machine);
    const bool taken = Push(word);
    if (!taken && !refusing_) {
        refusing_ = true;
        machine.platform().Bell();
    }
    MoveTo(machine);
    return taken;
}

void TypedAhead::MoveTo(Machine& machine) {
    while (count_ > 0 && machine.TypeKey(words_[head_])) {
        head_ = (head_ + 1) % kCapacity;
        --count_;
        // A slot came free, so the next refusal rings again.
        refusing_ = false;
    }
}

void TypedAhead::Break(Machine& machine) {
    count_ = 0;
    refusing_ = false;
    machine.PressBreak();
}

}  // namespace pc
