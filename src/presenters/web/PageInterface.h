// What the page's script and the program agree on, in one place: MakeInterface.py writes the
// script's side (page-interface.js) from the constants below, so neither side restates the
// other. One constant a line, `constexpr int kName = value;` or a string_view, as the
// script's side is read from them.
#pragma once

#include <string_view>

namespace presenters::web::page {

// What zyph_key gives for a key without a word of its own: a key the browser acts on, one
// the PC swallows, and Ctrl+Break.
constexpr int kNotOurs = -1;
constexpr int kDropped = -2;
constexpr int kBreak = -3;

// zyph_key's modifier bits, KeyboardEvent's modifier state.
constexpr int kShiftBit = 1;
constexpr int kCtrlBit = 2;
constexpr int kAltBit = 4;
constexpr int kMetaBit = 8;

// zyph_type_text's flags: the piece is a text's first, its last.
constexpr int kFirstPiece = 1;
constexpr int kLastPiece = 2;

// The text screen and its picture.
constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kPictureWidth = 720;
constexpr int kPictureHeight = 400;

// The key word the page types for a soft keyboard's line break: Enter.
constexpr int kEnterWord = 13;

// The longest of a key's names the page hands over; the input block holds two.
constexpr int kNameBytes = 256;

// Where each F-key is decided: F5 is the browser's (zyph_key gives kNotOurs, it reloads);
// the page keeps this one for itself (moving between the screen and its controls) and never
// hands it to zyph_key; every other F-key is the PC's.
constexpr std::string_view kPageKey = "F6";

}  // namespace presenters::web::page
