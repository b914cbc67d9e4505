/*
 * Keeps one count of free bytes in step with the sizes of the vectors it resizes as blocks.
 */
#include "sound/DosMemory.h"

#include <new>

namespace sound {

bool DosMemory::Allocate(std::vector<std::uint8_t>& block, std::size_t bytes) {
    if (!block.empty()) return false;  // DOS hands out a fresh block; resizing is another call
    return Resize(block, bytes);
}

bool DosMemory::Resize(std::vector<std::uint8_t>& block, std::size_t bytes) {
    const std::size_t held = block.size();
    // Only growth is checked, so the unsigned subtraction cannot wrap: going from 1084 to 3000
    // needs 1916 free.
    if (bytes > held && bytes - held > available_) return false;
    try {
        block.resize(bytes);
        block.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        return false;
    }
    available_ = available_ + held - bytes;
    return true;
}

void DosMemory::Free(std::vector<std::uint8_t>& block) {
    // Counted before the clear empties it; an empty block adds nothing, so a repeated Free changes
    // nothing.
    available_ += block.size();
    block.clear();
    block.shrink_to_fit();
}

}  // namespace sound
