// The module player kit: a resident driver that plays a 4-channel, 31-instrument MOD module
// from the timer interrupt while the program goes on. Four calls, as the program makes them.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

class ModuleKit {
public:
    // StartPlayer's statuses.
    static constexpr std::uint16_t kPlaying = 0;
    static constexpr std::uint16_t kLoadFailed = 1;
    static constexpr std::uint16_t kAlreadyPlaying = 2;
    static constexpr std::uint16_t kOutOfMemory = 4;

    virtual ~ModuleKit() = default;
    virtual void DetectOutputDevices() = 0;
    virtual void SetChannelVolumes(std::uint8_t v1, std::uint8_t v2, std::uint8_t v3,
                                   std::uint8_t v4) = 0;
    // `fileName` is CP437 bytes, handed to DOS as it is.
    virtual std::uint16_t StartPlayer(std::uint16_t device, std::uint16_t rate,
                                      std::uint16_t effectOption, std::uint16_t endOfSongMode,
                                      std::string_view fileName) = 0;
    virtual void StopPlayer() = 0;
};

}  // namespace pc
