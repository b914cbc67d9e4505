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

// The same, a piece at a time, for a file of any size in constant memory: a CR at the end
// of one piece is held until the next shows whether an LF follows it.
class AnswerText {
public:
    // Appends the text of `bytes` to `out`.
    void Feed(std::string_view bytes, std::string& out);
    // The end of the file: what was held, and the closing line end where one is owed.
    void Finish(std::string& out);

private:
    void Glyph(unsigned char byte, std::string& out);
    bool heldCr_ = false;
    bool any_ = false;         // some text was given out
    bool atLineEnd_ = false;   // the last of it was a line end
};

// A file name as it may be shown on a terminal: a control character (C0, DEL, C1) or a
// byte that is not UTF-8 becomes "?", so a name cannot run a sequence either.
std::string ShownName(std::string_view name);

}  // namespace tools
