/*
 * Takes one character off a text that must not be empty, as its first byte is read straight away.
 */
#include "presenters/kit/Utf8.h"

namespace pc::kit {

char32_t TakeUtf8(std::string_view& text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = Utf8Length(bytes[0]);
    if (length == 0) {
        text.remove_prefix(1);
        return kBrokenCharacter;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // E2 82 41 loses two bytes here, and 41 starts the next character.
        if (i == text.size() || !Utf8Continues(bytes[0], i, bytes[i])) {
            text.remove_prefix(i);
            return kBrokenCharacter;
        }
    }
    const char32_t cp = Utf8Decode(bytes, length);
    text.remove_prefix(length);
    return cp;
}

}  // namespace pc::kit
