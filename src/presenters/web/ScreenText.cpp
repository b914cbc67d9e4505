#include "presenters/web/ScreenText.h"

#include "pc/Cp437.h"
#include "pc/Utf8.h"

namespace presenters::web {

bool IsArtCharacter(std::uint8_t ch) { return (ch >= 0xB0 && ch <= 0xDF) || ch == 0xFE; }

std::string ScreenRowText(const pc::TextBuffer& text, int row) {
    std::string out;
    bool blank = true;  // no blank at the start, and one for a run
    for (int column = 0; column < pc::TextBuffer::kColumns; ++column) {
        const std::uint8_t ch = text.Char(column, row);
        const std::uint8_t attribute = text.Attribute(column, row);
        const bool hidden = (attribute & 0x0F) == ((attribute >> 4) & 0x07);
        const char32_t cp = pc::Cp437ToUnicode(ch);
        if (hidden || IsArtCharacter(ch) || cp == 0 || cp == U' ' || cp == U'\u00A0') {
            if (!blank) out += ' ';
            blank = true;
            continue;
        }
        pc::AppendUtf8(out, cp);
        blank = false;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace presenters::web
