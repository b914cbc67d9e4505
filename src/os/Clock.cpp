/*
 * Joins seconds and nanoseconds into one count, dropping fractions: 2 s and 3,999 ns give
 * 2,000,003.
 */
#include "os/Clock.h"

#include <ctime>

namespace os {

std::uint64_t MonotonicMicroseconds() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

}  // namespace os
