/*
 * Turns raw bytes into UTF-8 in which control codes appear as pictures. Feed takes the pieces in
 * file order and Finish must come last, because a CR ending the input exists only in heldCr_ until
 * then.
 */
#include "AnswerView.h"

#include <cstdint>

#include "pc/Cp437.h"
#include "pc/Utf8.h"

namespace tools {

void AnswerText::Glyph(unsigned char byte, std::string& out) {
    const char32_t glyph = pc::Cp437ToUnicode(byte);
    pc::AppendUtf8(out, glyph == 0 ? U' ' : glyph);
    any_ = true;
    atLineEnd_ = false;
}

void AnswerText::Feed(std::string_view bytes, std::string& out) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Settled before the new byte is examined: in CR CR LF the first CR becomes a glyph, the
        // second is held in turn, and the LF then completes a line end.
        if (heldCr_) {
            heldCr_ = false;
            if (byte == '\n') {
                out += '\n';
                any_ = atLineEnd_ = true;
                continue;
            }
            Glyph('\r', out);
        }
        if (byte == '\r') {
            heldCr_ = true;
            continue;
        }
        Glyph(byte, out);
    }
}

void AnswerText::Finish(std::string& out) {
    if (heldCr_) Glyph('\r', out);
    heldCr_ = false;
    // Empty input leaves any_ false, so it yields no line at all.
    if (any_ && !atLineEnd_) out += '\n';
    any_ = atLineEnd_ = false;
}

std::string AnswerFileAsText(std::string_view bytes) {
    AnswerText text;
    std::string out;
    text.Feed(bytes, out);
    text.Finish(out);
    return out;
}

std::string ShownName(std::string_view name) {
    std::string out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = pc::Utf8Length(bytes[i]);
        bool whole = length != 0 && i + length <= name.size();
        for (std::size_t k = 1; whole && k < length; ++k) whole = pc::Utf8Continues(bytes[i], k, bytes[i + k]);
        const char32_t c = whole ? pc::Utf8Decode(bytes + i, length) : 0;
        if (!whole || c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            out += '?';
            // A broken sequence skips one byte, so a valid character right after it survives; a
            // whole C1 control, C2 9B say, gives one "?" for both bytes.
            i += whole ? length : 1;
            continue;
        }
        out.append(name.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace tools
