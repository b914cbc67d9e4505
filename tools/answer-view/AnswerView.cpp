#include "AnswerView.h"

#include <cstdint>

#include "pc/Cp437.h"
#include "pc/Utf8.h"

namespace tools {

std::string AnswerFileAsText(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            out += '\n';
            ++i;
            continue;
        }
        const char32_t glyph = pc::Cp437ToUnicode(static_cast<std::uint8_t>(bytes[i]));
        pc::AppendUtf8(out, glyph == 0 ? U' ' : glyph);
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

}  // namespace tools
