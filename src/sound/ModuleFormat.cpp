#include "sound/ModuleFormat.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sound {

namespace {

// ProTracker's own mark, its variant for more than 64 patterns, Startrekker's and the
// generic one of later PC trackers; every other mark means another layout.
constexpr std::array<const char*, 4> kSignatures = {"M.K.", "M!K!", "FLT4", "4CHN"};

std::size_t SampleBytes(std::span<const std::uint8_t> header, int instrument) {
    const std::size_t at = kInstrumentsOffset + static_cast<std::size_t>(instrument) * kInstrumentRecordBytes + 22;
    return (static_cast<std::size_t>(header[at]) << 8 | header[at + 1]) * 2;
}

}  // namespace

bool HasModuleSignature(std::span<const std::uint8_t> header) {
    if (header.size() < kModuleHeaderBytes) return false;
    return std::any_of(kSignatures.begin(), kSignatures.end(), [&](const char* signature) {
        return std::memcmp(header.data() + kSignatureOffset, signature, 4) == 0;
    });
}

std::optional<std::size_t> ModuleBytes(std::span<const std::uint8_t> header) {
    if (!HasModuleSignature(header)) return std::nullopt;
    // Every entry of the table counts, not only the song's length: the patterns are
    // stored up to the highest number anywhere in it.
    const auto orders = header.subspan(kOrderTableOffset, kOrderPositions);
    const std::size_t patterns = std::size_t{*std::max_element(orders.begin(), orders.end())} + 1;
    std::size_t bytes = kModuleHeaderBytes + patterns * kPatternBytes;
    for (int i = 0; i < kInstruments; ++i) bytes += SampleBytes(header, i);
    return bytes;
}

}  // namespace sound
