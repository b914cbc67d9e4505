// The conventional memory DOS hands out (interrupt 21h: 48h allocate, 4Ah resize, 49h free).
// The driver takes a module's bytes from it as the resident player did; a request past what
// is free is refused, which the driver reports as its own out-of-memory status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound {

class DosMemory {
public:
    // 640 KB less DOS, the shell and this program, in round figures: what a 640 KB PC had
    // free above the program.
    static constexpr std::size_t kConventionalFree = 560 * 1024;

    explicit DosMemory(std::size_t available = kConventionalFree) : available_(available) {}

    std::size_t available() const { return available_; }

    // Each call sizes `block` (empty for Allocate) and takes the bytes from what is free.
    // False, with `block` as it was, when DOS (or the host) has not enough.
    bool Allocate(std::vector<std::uint8_t>& block, std::size_t bytes);
    bool Resize(std::vector<std::uint8_t>& block, std::size_t bytes);
    void Free(std::vector<std::uint8_t>& block);

private:
    std::size_t available_;
};

}  // namespace sound
