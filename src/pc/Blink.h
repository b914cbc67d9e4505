// The CRTC's two blinks in text mode, counted in frames of the display's refresh: the cursor
// turns every 8 frames (on 8, off 8) and blinking characters every 16. Mode 3 refreshes at
// 70.086 Hz (a 28.322 MHz dot clock, 900 x 449 dots a frame).
#pragma once

#include <cmath>
#include <cstdint>

namespace pc {

inline constexpr double kRefreshHz = 70.086;
inline constexpr int kCursorBlinkFrames = 16;
inline constexpr int kCharacterBlinkFrames = 32;
// One refresh: no presenter shows pictures faster than the display the program was made for.
inline constexpr std::uint64_t kFrameIntervalUs = static_cast<std::uint64_t>(1e6 / kRefreshHz);

// Where the two blinks stand at `seconds` since the display started.
struct BlinkPhase {
    bool cursorOn = true;
    bool charactersOn = true;
    friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

inline BlinkPhase BlinkPhaseAt(double seconds) {
    const auto frame = static_cast<long long>(std::floor(seconds * kRefreshHz));
    return BlinkPhase{frame % kCursorBlinkFrames < kCursorBlinkFrames / 2,
                      frame % kCharacterBlinkFrames < kCharacterBlinkFrames / 2};
}

// When, in seconds since the display started, either blink next turns after `seconds`. The
// characters' half-period is a multiple of the cursor's, so the cursor's turns are all of them.
inline double NextBlinkTurn(double seconds) {
    constexpr double kHalfPeriod = kCursorBlinkFrames / 2 / kRefreshHz;
    return (std::floor(seconds / kHalfPeriod) + 1) * kHalfPeriod;
}

}  // namespace pc
