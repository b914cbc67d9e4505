// Waiting a number of milliseconds. Both go through the BIOS timed wait, so the PC's clock
// paces them the same way whatever presents the PC.
#pragma once

#include <cstdint>

// Interrupt 15h, function 86h, with count x 1000 microseconds in CX:DX; its answer is not
// examined.
void WaitMilliseconds(std::uint16_t count);

// The console's delay, as used between a tone's start and stop.
void ConsoleDelay(unsigned milliseconds);
