// The text screen as a listener can use it: a reader's view of the cells, not the cells
// spelled. Gaps of two or more blanks are kept as separators (columns, fields); words
// written letter-spaced ("t h e") read as words; decoration (block and line art, a row of one
// repeated motif, runs of punctuation) is left out; a character drawn in its own background
// colour is not seen, so it is not read either. Pure, so it is tested without a browser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/TextBuffer.h"

namespace presenters::web {

// True for the characters that draw pictures rather than text: the shades, the blocks and
// the box-drawing lines (B0h-DFh) and the small square FEh.
bool IsArtCharacter(std::uint8_t ch);

// One row's pieces as they read, in order, UTF-8: what lies between separators, decoration
// left out.
std::vector<std::string> ScreenRowPieces(const pc::TextBuffer& text, int row);

// One row as it reads in the page: its pieces, two blanks between them.
std::string ScreenRowText(const pc::TextBuffer& text, int row);

// The field at a cell: its label (the words before the nearest colon left of the cell, back
// to a separator) and what it holds (after the colon, up to the next separator). An empty
// label where the cell is in no field.
struct Field {
    std::string label, value;
};
Field FieldAt(const pc::TextBuffer& text, int row, int column);

// A new screen said in words, what can be done on it first: the menu's entries ("1 member
// application"), then the field at the cursor (`row` < 0 when it is not seen), then the rest
// in order. Pieces are joined by commas and rows by full stops, which a screen reader
// pauses at.
std::string ScreenWords(const pc::TextBuffer& text, int row, int column);

// "label: value", or "label, empty".
std::string FieldWords(const Field& field);

}  // namespace presenters::web
