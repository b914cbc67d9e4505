// The colour text buffer at segment B800h: 80 x 25 cells, each a character byte followed by
// an attribute byte (bits 0-3 foreground, 4-6 background, 7 blink), row by row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

class Platform;

class TextBuffer {
public:
    // The platform is told of every write, as a VGA would show it at its next refresh.
    explicit TextBuffer(Platform& platform) : platform_(platform) {}

    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    static constexpr std::size_t kBytes = kColumns * kRows * 2;  // 4000

    // Zero-based cell coordinates; the caller keeps them on the screen.
    std::uint8_t Char(int column, int row) const { return bytes_[Offset(column, row)]; }
    std::uint8_t Attribute(int column, int row) const { return bytes_[Offset(column, row) + 1]; }
    void Put(int column, int row, std::uint8_t ch, std::uint8_t attribute);

    // A block copy into the buffer, as a program's REP MOVSW to B800:0000 would do.
    void CopyIn(std::size_t offset, const std::uint8_t* data, std::size_t count);

    const std::array<std::uint8_t, kBytes>& Bytes() const { return bytes_; }

    // Many cell writes that make one change (a BIOS scroll, a mode set): the platform hears
    // of them once, when the last is done, not of a half-scrolled screen.
    void BeginBatch() { ++batch_; }
    void EndBatch();

    // Counts every change, so a presenter can tell cheaply whether anything moved.
    std::uint64_t Generation() const { return generation_; }

private:
    static std::size_t Offset(int column, int row) {
        return (static_cast<std::size_t>(row) * kColumns + static_cast<std::size_t>(column)) * 2;
    }
    void Touched();

    Platform& platform_;
    int batch_ = 0;
    std::array<std::uint8_t, kBytes> bytes_{};
    std::uint64_t generation_ = 0;
};

}  // namespace pc
