/*
 * Turns a row of character cells into UTF-8 words, folding every cell that shows no text into
 * single blanks.
 */
#include "presenters/web/ScreenText.h"

#include "pc/Cp437.h"

namespace pc::web {

bool IsArtCharacter(std::uint8_t ch) { return (ch >= 0xB0 && ch <= 0xDF) || ch == 0xFE; }

std::string ScreenRowText(const TextBuffer& text, int row) {
    std::string out;
    bool blank = true;  // no blank at the start, and one for a run
    for (int column = 0; column < TextBuffer::kColumns; ++column) {
        const std::uint8_t ch = text.Char(column, row);
        const std::uint8_t attribute = text.Attribute(column, row);
        // Bit 7 is left out of the background: 0x11 and 0x91 are both hidden, while 0x19 differs
        // in the intensity bit and is read.
        const bool hidden = (attribute & 0x0F) == ((attribute >> 4) & 0x07);
        const char32_t cp = Cp437ToUnicode(ch);
        if (hidden || IsArtCharacter(ch) || cp == 0 || cp == U' ' || cp == U'\u00A0') {
            if (!blank) out += ' ';
            blank = true;
            continue;
        }
        AppendUtf8(out, cp);
        blank = false;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace pc::web
