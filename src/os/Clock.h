// Time as the host keeps it: one monotonic clock for every presenter and for sound.
#pragma once

#include <cstdint>

namespace os {

// Microseconds on the host's monotonic clock (never set back, and running on while the
// process is stopped).
std::uint64_t MonotonicMicroseconds();

}  // namespace os
