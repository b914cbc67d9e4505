// What the PC's keyboard BIOS gives for a browser's key events: the DOM's key names as the
// kit's named keys, and a key press read as the kit reads every presenter's. Pure, so it is
// tested without a browser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/KeyWords.h"

namespace presenters::web {

// KeyboardEvent's modifier state.
struct Modifiers {
    bool shift = false, ctrl = false, alt = false, meta = false;
};

using pc::KeyAction;
using pc::KeyResult;

// `key` and `code` are KeyboardEvent.key and .code (UTF-8). NotOurs is what the browser
// acts on: a modifier alone, a paste, a browser shortcut. A character key comes back as
// its Word (or Dropped): never as Character.
pc::KeyResult TranslateKey(std::string_view key, std::string_view code, Modifiers modifiers);

// True when `text` begins with as many bytes as its first UTF-8 character claims: a piece of
// a longer text that ends inside a character leaves that character for the next piece.
bool HasWholeCharacter(std::string_view text);

// One piece of a long text, typed while `hasRoom()` says the keys still fit: gives the bytes
// taken, always whole characters. Unless `last` (no piece follows), a character cut off at
// the piece's end is left for the next piece; `afterCr` carries a CR at a piece's end over
// to the next, so a CR LF split between them is one Enter.
template <typename HasRoom, typename Type>
std::size_t TypeTextPiece(std::string_view piece, bool last, bool& afterCr, HasRoom&& hasRoom, Type&& type) {
    std::string_view rest = piece;
    while (!rest.empty() && hasRoom()) {
        if (!last && !HasWholeCharacter(rest)) break;
        std::string_view after = rest;
        pc::TakeUtf8(after);
        pc::TypeText(rest.substr(0, rest.size() - after.size()), afterCr, type);
        rest = after;
    }
    return piece.size() - rest.size();
}

}  // namespace presenters::web
