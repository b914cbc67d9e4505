#include "program/input/EditField.h"

#include "program/console/Console.h"
#include "program/console/IoResult.h"
#include "program/console/Speaker.h"
#include "program/console/Waits.h"

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;

constexpr std::uint8_t kAnyKey = ' ';
constexpr std::uint8_t kDigit = '0';
constexpr std::uint8_t kLetter = 'A';
constexpr std::uint8_t kFixedBlank = '_';

// The speaker's "nothing left to take back".
constexpr unsigned kRefusalHz = 440;
constexpr unsigned kRefusalMs = 50;

bool IsEditable(std::uint8_t templateChar) {
    return templateChar == kAnyKey || templateChar == kDigit || templateChar == kLetter;
}

bool IsLetter(std::uint8_t key) { return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'); }

bool IsDigit(std::uint8_t key) { return key >= '0' && key <= '9'; }

void Echo(std::uint8_t byte) {
    ConsoleWrite(byte);
    CheckIoResult();
}

// Relative to where the console says the cursor is, not to where the answer says it should
// be: a bell or a line feed typed into the field leaves the two apart, and the editor
// follows the screen.
void MoveCursorLeft() { PlaceCursor(CursorColumn() - 1, CursorRow()); }
void MoveCursorRight() { PlaceCursor(CursorColumn() + 1, CursorRow()); }

void DrawField(const ShortString& fieldTemplate, std::uint8_t fill) {
    for (std::size_t i = 0; i < fieldTemplate.Length(); ++i) {
        const std::uint8_t c = fieldTemplate[i];
        if (IsEditable(c)) Echo(fill);
        else if (c == kFixedBlank) Echo(' ');
        else Echo(c);
    }
}

bool NextIsLiteral(const ShortString& answer, const ShortString& fieldTemplate) {
    return answer.Length() < fieldTemplate.Length() && !IsEditable(fieldTemplate[answer.Length()]);
}

void SoundRefusal() {
    ToneOn(kRefusalHz);
    ConsoleDelay(kRefusalMs);
    ToneOff();
}

// Takes back the last typed character and the fixed characters behind it. The fixed cells
// are only passed over: they still show what the drawing put there.
void TakeBack(ShortString& answer, const ShortString& fieldTemplate, std::size_t prefixLength, std::uint8_t fill) {
    if (answer.Length() <= prefixLength) {
        SoundRefusal();
        return;
    }
    // The position right after the prefix is editable, so this stops there at the latest.
    while (!IsEditable(fieldTemplate[answer.Length() - 1])) {
        answer.RemoveLast();
        MoveCursorLeft();
    }
    answer.RemoveLast();
    MoveCursorLeft();
    Echo(fill);
    MoveCursorLeft();
}

// The key as it goes into the answer, or nothing when the position refuses it.
bool Accept(std::uint8_t templateChar, std::uint8_t& key) {
    switch (templateChar) {
    case kDigit: return IsDigit(key);
    case kLetter:
        if (!IsLetter(key)) return false;
        key = UpperCase(key);
        return true;
    default: return true;  // an any-key position: Enter, Esc, Tab and a 0 included
    }
}

void TypeKey(ShortString& answer, const ShortString& fieldTemplate, std::uint8_t key) {
    if (answer.Length() >= fieldTemplate.Length()) return;  // a full field ignores the key
    if (!Accept(fieldTemplate[answer.Length()], key)) return;
    Echo(key);
    answer.Append(key);
    // The fixed characters are on the screen already; the cursor just steps over them.
    while (NextIsLiteral(answer, fieldTemplate)) {
        const std::uint8_t literal = fieldTemplate[answer.Length()];
        answer.Append(literal == kFixedBlank ? std::uint8_t{' '} : literal);
        MoveCursorRight();
    }
}

}  // namespace

void EditField(ShortString& answer, ShortString fieldTemplate, std::uint8_t fill) {
    answer.Clear();
    const int startColumn = CursorColumn();
    const int startRow = CursorRow();
    DrawField(fieldTemplate, fill);
    // The leading fixed characters go in exactly as written, an underscore as itself: no
    // key has been typed that would turn it into the blank it stands for.
    while (NextIsLiteral(answer, fieldTemplate)) answer.Append(fieldTemplate[answer.Length()]);
    const std::size_t prefixLength = answer.Length();
    PlaceCursor(startColumn + static_cast<int>(prefixLength), startRow);

    std::uint8_t key;
    do {
        key = ReadKeyByte();
        if (key == kBackspace) TakeBack(answer, fieldTemplate, prefixLength, fill);
        else TypeKey(answer, fieldTemplate, key);
    } while (key != kEnter);
}
