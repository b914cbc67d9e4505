/*
 * Converts milliseconds to microseconds and hands them to the PC's timer as a high and a low
 * 16-bit word.
 */
#include "program/console/Waits.h"

#include "pc/Machine.h"

using pc::Pc;

namespace {
void TimedWait(std::uint32_t microseconds) {
    Pc().timer.TimedWait(static_cast<std::uint16_t>(microseconds >> 16),
                         static_cast<std::uint16_t>(microseconds & 0xFFFF));
}
}  // namespace

void WaitMilliseconds(std::uint16_t count) { TimedWait(std::uint32_t{count} * 1000u); }

void ConsoleDelay(unsigned milliseconds) {
    // A delay longer than CX:DX can say is waited in pieces.
    std::uint64_t us = std::uint64_t{milliseconds} * 1000u;
    // Zero waits for nothing; 5,000,000 ms is waited as 4,294,967,295 and then 705,032,705
    // microseconds.
    while (us > 0) {
        const std::uint32_t piece = us > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(us);
        TimedWait(piece);
        us -= piece;
    }
}
