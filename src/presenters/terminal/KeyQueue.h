// Keys decoded from the terminal but not yet taken by the 15-key BIOS buffer. The rest of
// what is typed waits in the terminal's own input queue, so nothing typed ahead is lost.
#pragma once

#include <cstdint>

#include "pc/KeyboardBios.h"

namespace pc::terminal {

class KeyQueue {
public:
    static constexpr int kCapacity = 256;

    int size() const { return count_; }
    int room() const { return kCapacity - count_; }

    void Push(std::uint16_t word) {
        if (count_ == kCapacity) return;
        words_[(head_ + count_) % kCapacity] = word;
        ++count_;
    }

    // As many as the BIOS buffer takes, oldest first.
    void MoveTo(KeyboardBios& keyboard) {
        while (count_ > 0 && !keyboard.Full()) {
            keyboard.Push(words_[head_]);
            head_ = (head_ + 1) % kCapacity;
            --count_;
        }
    }

    void Clear() { count_ = 0; }

private:
    std::uint16_t words_[kCapacity] = {};
    int head_ = 0, count_ = 0;
};

}  // namespace pc::terminal
