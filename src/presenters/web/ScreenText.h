// The text screen as words for a screen reader: the 25 rows in Unicode, with the block and
// line art that draws pictures read as the blank it is to the ear, not as a run of "full
// block, full block"; a character drawn in its own background colour is not seen, so it is
// not read either. Pure, so it is tested without a browser.
#pragma once

#include <string>

#include "pc/TextBuffer.h"

namespace presenters::web {

// True for the characters that draw pictures rather than text: the shades, the blocks and
// the box-drawing lines (B0h-DFh) and the small square FEh.
bool IsArtCharacter(std::uint8_t ch);

// One row as it reads: art and hidden cells as blanks, runs of blanks as one, none at
// either end. UTF-8.
std::string ScreenRowText(const pc::TextBuffer& text, int row);

}  // namespace presenters::web
