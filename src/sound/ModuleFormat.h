// The module layout the driver plays: ProTracker's 31 instruments and 4 channels.
//
//   0     title, 20 bytes
//   20    31 instrument records of 30 bytes: name 22, length in words (big-endian) 2,
//         finetune 1, volume 1, loop start in words 2, loop length in words 2
//   950   song length (order positions used), 1 byte
//   951   restart position, 1 byte
//   952   order table, 128 pattern numbers
//   1080  signature, 4 bytes
//   1084  patterns 0 .. highest in the order table, 1024 bytes each (64 rows x 4 channels
//         x 4 bytes), then each instrument's sample, length x 2 bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sound {

inline constexpr std::size_t kModuleHeaderBytes = 1084;
inline constexpr std::size_t kInstrumentsOffset = 20;
inline constexpr std::size_t kInstrumentRecordBytes = 30;
inline constexpr int kInstruments = 31;
inline constexpr std::size_t kSongLengthOffset = 950;
inline constexpr std::size_t kRestartOffset = 951;
inline constexpr std::size_t kOrderTableOffset = 952;
inline constexpr int kOrderPositions = 128;
inline constexpr std::size_t kSignatureOffset = 1080;
inline constexpr std::size_t kPatternBytes = 1024;

// True when the header carries one of the signatures of a 31-instrument, 4-channel module.
bool HasModuleSignature(std::span<const std::uint8_t> header);

// The bytes a module whose header is `header` occupies: header, patterns and samples.
// Empty when `header` is shorter than a header or is not such a module.
std::optional<std::size_t> ModuleBytes(std::span<const std::uint8_t> header);

}  // namespace sound
