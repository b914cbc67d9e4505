// An answer file as the screen it was typed on showed it: every byte its code page 437
// glyph, so what a caller typed (an Esc, a bell, a whole escape sequence) is seen, never
// run by the terminal that shows it.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// The file's bytes as UTF-8 text, one output line per CR LF of the file. Every other byte,
// a CR or LF on its own included, is its glyph: 00h a blank and 0FFh a no-break space as on
// the screen, 01h-1Fh and 7Fh their pictures. Text that does not end with CR LF gets a
// line end of its own, so what follows starts on a line of its own.
std::string AnswerFileAsText(std::string_view bytes);

}  // namespace tools
