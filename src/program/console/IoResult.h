// The runtime's I/O check. Every file operation and console write is followed by
// `CheckIoResult`, which ends the program with the runtime error report when the operation
// before it failed:
//   Runtime error NNN at SSSS:OOOO.
// with the failure code as the exit code.
#pragma once

#include <cstdint>
#include <source_location>

// The code of the last failed operation, 0 when none has failed since the last check.
std::uint16_t PendingIoResult();
void SetIoResult(std::uint16_t code);

void CheckIoResult(std::source_location where = std::source_location::current());

// The report line itself, without the end of the program.
void WriteRuntimeErrorReport(std::uint16_t code, std::uint16_t segment, std::uint16_t offset);
