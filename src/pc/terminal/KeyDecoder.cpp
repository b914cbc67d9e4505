/*
 * Turns each byte at once into a key or break, holding none back.
 */
#include "pc/terminal/KeyDecoder.h"
// Placeholder: the real decoder replaces this.
namespace pc::terminal {
void KeyDecoder::Feed(const std::uint8_t* bytes, std::size_t count, std::uint64_t, KeySink& sink) {
    for (std::size_t i = 0; i < count; ++i) {
        // A line feed, 10, goes out as 13, Enter's code.
        if (bytes[i] == 3) sink.OnBreak();
        else sink.OnKey(bytes[i] == 10 ? 13 : bytes[i]);
    }
}
void KeyDecoder::Tick(std::uint64_t, KeySink&) {}
// Zero gives Pump no time to wake for.
std::uint64_t KeyDecoder::Deadline() const { return 0; }
}  // namespace pc::terminal
