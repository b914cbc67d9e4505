#include "presenters/web/ScreenText.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "pc/Cp437.h"
#include "pc/Utf8.h"

namespace presenters::web {

namespace {

// `word` after what `out` holds, a space between. (Spelled out rather than as "" or " " plus
// a string: GCC 12 warns of an overlapping copy in that form at -O3.)
void AppendWord(std::string& out, const std::string& word) {
    if (!out.empty()) out += ' ';
    out += word;
}

using Text = std::u32string;

constexpr int kColumns = pc::TextBuffer::kColumns;

// The row's cells as characters, a blank for every cell that shows none (art, hidden, the
// blank characters).
Text RowCells(const pc::TextBuffer& text, int row) {
    Text out;
    for (int column = 0; column < kColumns; ++column) {
        const std::uint8_t ch = text.Char(column, row);
        const std::uint8_t attribute = text.Attribute(column, row);
        const bool hidden = (attribute & 0x0F) == ((attribute >> 4) & 0x07);
        const char32_t cp = pc::Cp437ToUnicode(ch);
        out += hidden || IsArtCharacter(ch) || cp == 0 || cp == U'\u00A0' ? U' ' : cp;
    }
    return out;
}

bool IsLetterOrDigit(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || (c >= 0x80 &&
           c != U'\u00B7' && c != U'\u2219' && c != U'\u2022' && c != U'\u25A0');
}
bool IsMark(char32_t c) { return c != U' ' && !IsLetterOrDigit(c); }
// The marks that draw lines and dots between words rather than write them.
bool IsDecorating(char32_t c) { return std::u32string_view(U".\u00B7\u2219\u2022-=~*+#^|").find(c) != std::u32string_view::npos; }

std::string Utf8(const Text& t) {
    std::string out;
    for (const char32_t c : t) pc::AppendUtf8(out, c);
    return out;
}

Text Trim(const Text& t) {
    const auto first = t.find_first_not_of(U' ');
    if (first == Text::npos) return {};
    return t.substr(first, t.find_last_not_of(U' ') - first + 1);
}

// Splits at runs of two or more blanks.
std::vector<Text> SplitAtGaps(const Text& row) {
    std::vector<Text> out;
    Text piece;
    std::size_t blanks = 0;
    for (const char32_t c : row) {
        if (c == U' ') {
            ++blanks;
            continue;
        }
        if (blanks >= 2 && !piece.empty()) out.push_back(piece), piece.clear();
        else if (blanks == 1 && !piece.empty()) piece += U' ';
        blanks = 0;
        piece += c;
    }
    if (!piece.empty()) out.push_back(piece);
    return out;
}

// A word made of one short motif over and over ("zyph·zyph·zyph·zy"), as a pattern is.
bool IsRepeatedMotif(const Text& piece) {
    // A piece of a pattern cut off by the picture beside it holds less than two turns of it;
    // where the motif has a mark in it, that is no word either.
    if (piece.size() < 8) return false;
    const bool marked = std::any_of(piece.begin(), piece.end(), IsMark);
    for (std::size_t period = 1; period <= 8 && (period * 2 <= piece.size() || (marked && period + 4 <= piece.size()));
         ++period) {
        bool repeats = true;
        for (std::size_t i = period; i < piece.size() && repeats; ++i) repeats = piece[i] == piece[i - period];
        if (repeats) return true;
    }
    return false;
}

// A piece's words, with what only decorates taken out: a run of marks ("......", "-=-="),
// a mark standing alone between words ("·", "-"), and dots standing for blanks between
// three words or more ("coded.by.oblique"). Gives the pieces it falls into.
std::vector<Text> Words(const Text& piece) {
    std::vector<Text> out;
    Text current;
    auto flush = [&] {
        const Text t = Trim(current);
        if (!t.empty()) out.push_back(t);
        current.clear();
    };
    // Runs of two decorating marks or more break the piece, as does a word of one motif.
    for (std::size_t i = 0; i < piece.size();) {
        std::size_t word = i;
        while (word < piece.size() && piece[word] != U' ') ++word;
        if ((i == 0 || piece[i - 1] == U' ') && IsRepeatedMotif(piece.substr(i, word - i))) {
            flush();
            i = word;
            continue;
        }
        std::size_t run = i;
        while (run < piece.size() && IsDecorating(piece[run])) ++run;
        if (run - i >= 2) {
            flush();
            i = run;
            continue;
        }
        current += piece[i++];
    }
    flush();
    std::vector<Text> words;
    for (Text& p : out) {
        Text kept;
        std::size_t start = 0;
        while (start <= p.size()) {
            std::size_t end = p.find(U' ', start);
            if (end == Text::npos) end = p.size();
            const Text token = p.substr(start, end - start);
            // A mark standing alone between blanks separates; marks alone but a colon (a box's
            // bracket, "[   ]") say nothing.
            const bool lone = token.size() == 1 && IsDecorating(token[0]);
            if (!lone && token != U":" && std::none_of(token.begin(), token.end(), IsLetterOrDigit)) {
                start = end + 1;
                continue;
            }
            if (lone) {
                if (!Trim(kept).empty()) words.push_back(Trim(kept));
                kept.clear();
            } else {
                if (!kept.empty()) kept += U' ';
                kept += token;
            }
            start = end + 1;
        }
        kept = Trim(kept);
        if (kept.empty()) continue;
        // Dots for blanks: three dotted words or more with no blank.
        if (kept.find(U' ') == Text::npos && std::count(kept.begin(), kept.end(), U'.') >= 2) {
            Text spaced;
            for (const char32_t c : kept) spaced += c == U'.' ? U' ' : c;
            kept = Trim(spaced);
        }
        words.push_back(kept);
    }
    return words;
}

// A piece written letter-spaced: every token one character, three tokens or more.
bool IsLetterSpaced(const Text& piece) {
    if (piece.size() < 5) return false;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        if ((i % 2 == 1) != (piece[i] == U' ')) return false;
    }
    return true;
}
Text Unspaced(const Text& piece) {
    Text out;
    for (const char32_t c : piece) {
        if (c != U' ') out += c;
    }
    return out;
}

struct Piece {
    Text text;
    bool spaced = false;
};

std::vector<Piece> RowPieces(const Text& row) {
    std::vector<Piece> out;
    bool joins = false;  // the piece before was letter-spaced, with nothing between
    for (const Text& gap : SplitAtGaps(row)) {
        if (IsLetterSpaced(gap)) {
            const Text word = Unspaced(gap);
            if (IsRepeatedMotif(word) || std::all_of(word.begin(), word.end(), IsMark)) {
                joins = false;
                continue;
            }
            // Letter-spaced words stand a wider gap apart: they read as one line of words.
            if (joins) out.back().text += U' ' + word;
            else out.push_back({word, true});
            joins = true;
            continue;
        }
        joins = false;
        for (const Text& word : Words(gap)) {
            // A colon set apart ends the label before it; a piece with no letter or digit
            // ("[   ]", an empty box) says nothing.
            if (word == U":" && !out.empty()) out.back().text += U':';
            else if (std::any_of(word.begin(), word.end(), IsLetterOrDigit)) out.push_back({word, false});
        }
    }
    return out;
}

// Ends a sentence with a full stop unless it ends with its own.
std::string Sentence(std::string s) {
    if (!s.empty() && s.back() != '.' && s.back() != '!' && s.back() != '?' && s.back() != ':') s += '.';
    return s;
}

std::string Joined(const std::vector<std::string>& parts, std::string_view between) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += between;
        out += p;
    }
    return out;
}

// A menu's entry: a key in brackets, then what it does.
bool IsEntryKey(const std::string& piece) {
    return piece.size() >= 3 && piece.size() <= 4 && piece.front() == '[' && piece.back() == ']';
}

}  // namespace

bool IsArtCharacter(std::uint8_t ch) { return (ch >= 0xB0 && ch <= 0xDF) || ch == 0xFE; }

std::vector<std::string> ScreenRowPieces(const pc::TextBuffer& text, int row) {
    std::vector<std::string> out;
    for (const Piece& p : RowPieces(RowCells(text, row))) out.push_back(Utf8(p.text));
    return out;
}

std::string ScreenRowText(const pc::TextBuffer& text, int row) { return Joined(ScreenRowPieces(text, row), "  "); }

Field FieldAt(const pc::TextBuffer& text, int row, int column) {
    if (row < 0 || row >= pc::TextBuffer::kRows) return {};
    const Text cells = RowCells(text, row);
    column = std::clamp(column, 0, kColumns - 1);
    // The nearest colon at or left of the cell, with no separator between the field's end
    // and the cell but the field's own blanks.
    int colon = column;
    while (colon >= 0 && cells[static_cast<std::size_t>(colon)] != U':') --colon;
    if (colon < 0) return {};
    // The label: left of the colon past its blanks, back to a gap of two blanks.
    int end = colon - 1;
    while (end >= 0 && cells[static_cast<std::size_t>(end)] == U' ') --end;
    int begin = end;
    while (begin > 0 && !(cells[static_cast<std::size_t>(begin - 1)] == U' ' &&
                          (begin < 2 || cells[static_cast<std::size_t>(begin - 2)] == U' '))) {
        --begin;
    }
    if (end < 0) return {};
    // The value: after the colon, up to a gap of two blanks.
    std::size_t from = static_cast<std::size_t>(colon) + 1;
    while (from < cells.size() && cells[from] == U' ') ++from;
    std::size_t to = from;
    while (to < cells.size() && !(cells[to] == U' ' && (to + 1 >= cells.size() || cells[to + 1] == U' '))) ++to;
    // A value past the cell belongs to the next field.
    if (from > static_cast<std::size_t>(column) + 1 && from < cells.size()) to = from;
    const Text label = Trim(cells.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin + 1)));
    Text value = from < cells.size() ? Trim(cells.substr(from, to - from)) : Text{};
    // An empty box drawn around the field ("[ ]") holds nothing.
    if (std::none_of(value.begin(), value.end(), IsLetterOrDigit)) value.clear();
    std::string words;
    for (const Piece& p : RowPieces(label)) AppendWord(words, Utf8(p.text));
    if (words.empty()) return {};
    return {words, Utf8(value)};
}

std::string FieldWords(const Field& field) {
    return field.value.empty() ? field.label + ", empty" : field.label + ": " + field.value;
}

std::string ScreenWords(const pc::TextBuffer& text, int row, int column) {
    std::vector<std::string> entries, rest;
    for (int r = 0; r < pc::TextBuffer::kRows; ++r) {
        const std::vector<std::string> pieces = ScreenRowPieces(text, r);
        std::vector<std::string> others;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (IsEntryKey(pieces[i]) && i + 1 < pieces.size()) {
                entries.push_back(Sentence(pieces[i].substr(1, pieces[i].size() - 2) + " " + pieces[i + 1]));
                ++i;
            } else {
                others.push_back(pieces[i]);
            }
        }
        const std::string line = Joined(others, ", ");
        if (!line.empty()) rest.push_back(Sentence(line));
    }
    std::string out = Joined(entries, " ");
    // The field the cursor is in comes next; a cursor in no field adds nothing: its row is
    // among the rest.
    const Field field = row >= 0 ? FieldAt(text, row, column) : Field{};
    if (!field.label.empty()) AppendWord(out, Sentence(FieldWords(field)));
    const std::string others = Joined(rest, " ");
    if (!others.empty()) AppendWord(out, others);
    return out;
}

}  // namespace presenters::web
