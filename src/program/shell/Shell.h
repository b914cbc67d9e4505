// The program's whole run: the music prompt, the intro, the menu loop and the way out.
#pragma once

#include <cstdint>

// The last key the shell read, upper-cased.
extern std::uint8_t MenuChoice;

[[noreturn]] void RunShell();
void ShowIntro();
void ShowMenu();
void ShowInfo();
