/*
 * Stores cells and block copies in the text buffer, counting each change and telling the platform
 * at once or, within a batch, when it ends.
 */
#include "pc/TextBuffer.h"

#include <cstring>

#include "pc/Platform.h"

namespace pc {

void TextBuffer::Put(int column, int row, std::uint8_t ch, std::uint8_t attribute) {
    const std::size_t at = Offset(column, row);
    bytes_[at] = ch;
    bytes_[at + 1] = attribute;
    Touched();
}

void TextBuffer::CopyIn(std::size_t offset, const std::uint8_t* data, std::size_t count) {
    if (offset >= kBytes) return;
    if (count > kBytes - offset) count = kBytes - offset;  // the segment ends at 4000 bytes here
    std::memcpy(bytes_.data() + offset, data, count);
    Touched();
}

void TextBuffer::Touched() {
    ++generation_;
    if (batch_ == 0) platform_.DisplayTouched();
}

// Batches nest: only the call that brings the count back to 0 notifies, so each BeginBatch needs
// its EndBatch.
void TextBuffer::EndBatch() {
    if (--batch_ == 0) platform_.DisplayTouched();
}

}  // namespace pc
