// How often modules hit the rails through the player: each file rendered for a stretch at
// the output rate with the mixer settings given, counting the samples at full scale (where
// libxmp clamps its mix) and the loudest one. It prints figures; it asserts nothing.
//
//   bench/clip_bench [--amp N] [--volume PERCENT] [--seconds S] MODULE...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sound/AudioOutput.h"
#include "sound/XmpPlayer.h"

int main(int argc, char** argv) {
    sound::XmpMix mix = sound::kXmpMix;
    int seconds = 30;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--amp" && i + 1 < argc) mix.amplification = std::atoi(argv[++i]);
        else if (arg == "--volume" && i + 1 < argc) mix.volume = std::atoi(argv[++i]);
        else if (arg == "--seconds" && i + 1 < argc) seconds = std::atoi(argv[++i]);
        else files.push_back(arg);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s [--amp N] [--volume PERCENT] [--seconds S] MODULE...\n", argv[0]);
        return 2;
    }
    long total = 0;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        sound::XmpPlayer player(mix);
        if (!player.Load(bytes, sound::kOutputRate)) {
            std::printf("  %-40s not played\n", file.c_str());
            continue;
        }
        std::vector<std::int16_t> block(2 * 4800);
        long clipped = 0;
        int peak = 0;
        for (int n = 0; n < seconds * 10; ++n) {
            player.Render(block.data(), block.size() / 2);
            for (std::int16_t s : block) {
                if (s == 32767 || s == -32768) ++clipped;
                peak = std::max(peak, std::abs(int{s}));
            }
        }
        total += clipped;
        const char* name = std::strrchr(file.c_str(), '/');
        std::printf("  %-40s %8ld clipped  peak %5d\n", name ? name + 1 : file.c_str(), clipped, peak);
    }
    std::printf("  %-40s %8ld clipped\n", "all", total);
    return 0;
}
