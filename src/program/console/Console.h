// The text console over the PC's video BIOS and text buffer: colours, cursor, keys, and
// the end of the process. Positions are (column, row), 1-based.
#pragma once

#include <cstdint>
#include <string_view>

#include "program/console/ShortString.h"

// The attribute everything the console writes uses: foreground bits 0-3, background 4-6,
// blink 7.
extern std::uint8_t TextAttribute;

// The console start-up: the display in a text mode, `TextAttribute` from the cell under the
// cursor, Ctrl+Break watched.
void StartConsole();

void ClearScreen();
void PlaceCursor(int column, int row);
int CursorColumn();
int CursorRow();
void SetTextColor(std::uint8_t colour);
void SetTextBackground(std::uint8_t colour);

// One key byte, waiting for it, without echo. A key with no character gives 0 and leaves its
// scan code for the next call.
std::uint8_t ReadKeyByte();
std::uint8_t UpperCase(std::uint8_t byte);

void ConsoleWrite(std::uint8_t byte);
void ConsoleWrite(std::string_view text);
inline void ConsoleWrite(const ShortString& text) { ConsoleWrite(text.View()); }
// CR LF.
void ConsoleEndLine();

[[noreturn]] void EndProgram(int code);
