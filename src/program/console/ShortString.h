// The program's string: a length byte and up to 255 bytes of code page 437, held in place,
// never on the heap. Nothing is converted on the way in or out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class ShortString {
public:
    static constexpr std::size_t kCapacity = 255;

    constexpr ShortString() = default;
    // Longer text is cut at 255 bytes, as assigning to a string[255] would.
    constexpr ShortString(std::string_view text) { Assign(text); }

    constexpr void Assign(std::string_view text) {
        length_ = static_cast<std::uint8_t>(text.size() < kCapacity ? text.size() : kCapacity);
        for (std::size_t i = 0; i < length_; ++i) bytes_[i] = static_cast<std::uint8_t>(text[i]);
    }

    constexpr std::size_t Length() const { return length_; }
    constexpr bool Empty() const { return length_ == 0; }
    constexpr std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    constexpr std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    const std::uint8_t* Data() const { return bytes_; }
    std::string_view View() const { return {reinterpret_cast<const char*>(bytes_), length_}; }

    // Appending to a full string does nothing.
    constexpr void Append(std::uint8_t byte) {
        if (length_ < kCapacity) bytes_[length_++] = byte;
    }
    constexpr void RemoveLast() {
        if (length_ > 0) --length_;
    }
    constexpr void Clear() { length_ = 0; }
    constexpr void Erase(std::size_t at) {
        if (at >= length_) return;
        for (std::size_t i = at + 1; i < length_; ++i) bytes_[i - 1] = bytes_[i];
        --length_;
    }

    friend bool operator==(const ShortString& a, const ShortString& b) { return a.View() == b.View(); }

private:
    std::uint8_t length_ = 0;
    std::uint8_t bytes_[kCapacity] = {};
};
