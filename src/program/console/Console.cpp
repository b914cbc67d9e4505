#include "program/console/Console.h"

#include "program/console/Runtime.h"
#include "pc/Machine.h"

using pc::Pc;

std::uint8_t TextAttribute;

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// The scan code of an extended key whose 0 has been handed out already.
std::uint8_t PendingScanCode;

ZeroAtStart zeroAttribute(&TextAttribute, sizeof TextAttribute);
ZeroAtStart zeroPending(&PendingScanCode, sizeof PendingScanCode);

// Ctrl+Break is acted on at the next key read or console write: the keys typed ahead are
// thrown away, "^C" goes to the screen and the program ends with code 255.
void CheckBreak() {
    if (!Pc().BreakPressed()) return;
    Pc().ClearBreak();
    Pc().keyboard.Flush();
    ConsoleWrite(std::string_view("^C"));
    ConsoleEndLine();
    EndProgram(255);
}

void ScrollIfPastBottom(int& row) {
    if (row < kRows) return;
    Pc().video.ScrollUp(1, TextAttribute, 0, 0, kRows - 1, kColumns - 1);
    row = kRows - 1;
}

}  // namespace

void StartConsole() {
    pc::VideoBios& video = Pc().video;
    const std::uint8_t mode = video.Mode();
    if (!(mode <= 3 || mode == 7)) video.SetMode(3);
    TextAttribute = static_cast<std::uint8_t>((video.ReadCharAndAttribute() >> 8) & 0x7F);
    Pc().ClearBreak();
    // The busy-wait delay needs no calibration against the 55 ms tick here: the PC's clock
    // measures the waits themselves.
}

void ClearScreen() {
    Pc().video.ScrollUp(0, TextAttribute, 0, 0, kRows - 1, kColumns - 1);
    Pc().video.SetCursorPosition(0, 0);
}

void PlaceCursor(int column, int row) {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    Pc().video.SetCursorPosition(column - 1, row - 1);
}

int CursorColumn() { return Pc().video.CursorColumn() + 1; }
int CursorRow() { return Pc().video.CursorRow() + 1; }

void SetTextColor(std::uint8_t colour) {
    std::uint8_t foreground = colour & 0x0F;
    if (colour > 15) foreground |= 0x80;  // the colours above 15 are the blinking ones
    TextAttribute = static_cast<std::uint8_t>((TextAttribute & 0x70) | foreground);
}

void SetTextBackground(std::uint8_t colour) {
    TextAttribute = static_cast<std::uint8_t>((TextAttribute & 0x8F) | ((colour & 7) << 4));
}

std::uint8_t ReadKeyByte() {
    CheckBreak();
    if (PendingScanCode != 0) {
        const std::uint8_t scan = PendingScanCode;
        PendingScanCode = 0;
        return scan;
    }
    const std::uint16_t word = Pc().ReadKey();
    CheckBreak();
    const auto ch = static_cast<std::uint8_t>(word & 0xFF);
    if (ch == 0) PendingScanCode = static_cast<std::uint8_t>(word >> 8);
    return ch;
}

std::uint8_t UpperCase(std::uint8_t byte) {
    return (byte >= 'a' && byte <= 'z') ? static_cast<std::uint8_t>(byte - 32) : byte;
}

void ConsoleWrite(std::uint8_t byte) {
    CheckBreak();
    pc::VideoBios& video = Pc().video;
    int column = video.CursorColumn();
    int row = video.CursorRow();
    switch (byte) {
    case 7:
        video.Teletype(7);
        return;
    case 8:
        if (column > 0) --column;
        break;
    case 10:
        ++row;
        ScrollIfPastBottom(row);
        break;
    case 13:
        column = 0;
        break;
    default:
        Pc().text.Put(column, row, byte, TextAttribute);
        if (++column == kColumns) {
            column = 0;
            ++row;
            ScrollIfPastBottom(row);
        }
        break;
    }
    video.SetCursorPosition(column, row);
}

void ConsoleWrite(std::string_view text) {
    for (const char c : text) ConsoleWrite(static_cast<std::uint8_t>(c));
}

void ConsoleEndLine() {
    ConsoleWrite(std::uint8_t{13});
    ConsoleWrite(std::uint8_t{10});
}


void EndProgram(int code) { Pc().EndProcess(code); }
