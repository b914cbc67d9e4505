#include "program/console/IoResult.h"

#include "program/console/Console.h"
#include "program/console/Runtime.h"

namespace {

std::uint16_t ioResult;
ZeroAtStart zeroIoResult(&ioResult, sizeof ioResult);

void WriteHex4(std::uint16_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) ConsoleWrite(static_cast<std::uint8_t>(kDigits[(value >> shift) & 15]));
}

}  // namespace

std::uint16_t PendingIoResult() { return ioResult; }

void SetIoResult(std::uint16_t code) {
    if (ioResult == 0) ioResult = code;  // the first failure is the one reported
}

void WriteRuntimeErrorReport(std::uint16_t code, std::uint16_t segment, std::uint16_t offset) {
    ConsoleWrite(std::string_view("Runtime error "));
    ConsoleWrite(static_cast<std::uint8_t>('0' + code / 100 % 10));
    ConsoleWrite(static_cast<std::uint8_t>('0' + code / 10 % 10));
    ConsoleWrite(static_cast<std::uint8_t>('0' + code % 10));
    ConsoleWrite(std::string_view(" at "));
    WriteHex4(segment);
    ConsoleWrite(static_cast<std::uint8_t>(':'));
    WriteHex4(offset);
    ConsoleWrite(static_cast<std::uint8_t>('.'));
    ConsoleEndLine();
}

void CheckIoResult(CheckLocation where) {
    const std::uint16_t code = ioResult;
    if (code == 0) return;
    ioResult = 0;
    // The location names the check that failed: the line of its call as the offset in the
    // program's one code segment.
    WriteRuntimeErrorReport(code, 0x0001, static_cast<std::uint16_t>(where.line()));
    EndProgram(code);
}
