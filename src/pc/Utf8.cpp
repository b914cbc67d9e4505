/*
 * Converts between UTF-8 bytes and code points, one character at a time; each read consumes at
 * least one byte, broken or not, so a loop over the text ends.
 */
#include "pc/Utf8.h"

namespace pc {

char32_t TakeUtf8(std::string_view& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // Reads the first byte unchecked: `text` must not be empty.
    const std::size_t length = Utf8Length(bytes[0]);
    if (length == 0) {
        text.remove_prefix(1);
        return kBrokenCharacter;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == text.size() || !Utf8Continues(bytes[0], i, bytes[i])) {
            // Keeps the byte that broke the character: E2 82 41 gives one broken character, then
            // 41 as "A".
            text.remove_prefix(i);
            return kBrokenCharacter;
        }
    }
    const char32_t cp = Utf8Decode(bytes, length);
    text.remove_prefix(length);
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC becomes E2 82 AC: its top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace pc
