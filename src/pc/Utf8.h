// UTF-8 as every presenter reads it, with one rule: only the shortest form of a code point
// is a character. Overlong forms (C0 AF for "/"), surrogates and code points past U+10FFFF
// are broken characters, dropped; the byte that breaks one begins anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The length of a character from its lead byte; 0 for a byte no character starts with (a
// continuation byte, or the lead of an overlong or out-of-range form).
constexpr std::size_t Utf8Length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Whether `b` may follow the `count` bytes of a character begun with `lead`; the second
// byte's range is what rules out the overlong forms, surrogates and too-large code points.
constexpr bool Utf8Continues(std::uint8_t lead, std::size_t count, std::uint8_t b) {
    if (count == 1) {
        switch (lead) {
        case 0xE0: return b >= 0xA0 && b <= 0xBF;
        case 0xED: return b >= 0x80 && b <= 0x9F;
        case 0xF0: return b >= 0x90 && b <= 0xBF;
        case 0xF4: return b >= 0x80 && b <= 0x8F;
        default: break;
        }
    }
    return b >= 0x80 && b <= 0xBF;
}

// The code point of a whole, valid character of `count` bytes.
constexpr char32_t Utf8Decode(const std::uint8_t* bytes, std::size_t count) {
    if (count == 1) return bytes[0];
    char32_t cp = bytes[0] & (0x7F >> count);
    for (std::size_t i = 1; i < count; ++i) cp = (cp << 6) | (bytes[i] & 0x3F);
    return cp;
}

inline constexpr char32_t kBrokenCharacter = U'\uFFFD';

// One character from the front of `text`, which moves past it; kBrokenCharacter for a broken
// one, which moves past the bytes that were broken off only.
char32_t TakeUtf8(std::string_view& text);

// How many bytes `cp` takes in UTF-8.
constexpr std::size_t Utf8EncodedLength(char32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

void AppendUtf8(std::string& out, char32_t cp);

}  // namespace pc
