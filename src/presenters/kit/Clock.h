// Time as every presenter keeps it: one monotonic clock, and the pace at which pictures of
// the PC are shown.
#pragma once

#include <cstdint>

#include "pc/Blink.h"

namespace pc::kit {

// Microseconds on the host's monotonic clock (never set back, and running on while the
// process is stopped).
std::uint64_t MonotonicMicroseconds();

// One refresh of the VGA's text mode: no presenter shows pictures faster than the display
// the program was made for would.
inline constexpr std::uint64_t kFrameIntervalUs = static_cast<std::uint64_t>(1e6 / kRefreshHz);

}  // namespace pc::kit
