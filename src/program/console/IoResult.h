// The runtime's I/O check. Every file operation and console write is followed by
// `CheckIoResult`, which ends the program with the runtime error report when the operation
// before it failed:
//   Runtime error NNN at SSSS:OOOO.
// with the failure code as the exit code.
#pragma once

#include <cstdint>
#include <version>
#ifdef __cpp_lib_source_location
#include <source_location>
#endif

#ifdef __cpp_lib_source_location
using CheckLocation = std::source_location;
#else
// Where std::source_location cannot be had (clang before 15 cannot build libstdc++ 12's,
// which needs a builtin clang added later): the line alone, which is all the report uses,
// from the builtin every compiler has; as a default argument it is read where the call is.
struct CheckLocation {
    static constexpr CheckLocation current(std::uint_least32_t line = __builtin_LINE()) noexcept {
        CheckLocation where;
        where.line_ = line;
        return where;
    }
    constexpr std::uint_least32_t line() const noexcept { return line_; }

private:
    std::uint_least32_t line_ = 0;
};
#endif

// The code of the last failed operation, 0 when none has failed since the last check.
std::uint16_t PendingIoResult();
void SetIoResult(std::uint16_t code);

void CheckIoResult(CheckLocation where = CheckLocation::current());

// The report line itself, without the end of the program.
void WriteRuntimeErrorReport(std::uint16_t code, std::uint16_t segment, std::uint16_t offset);
