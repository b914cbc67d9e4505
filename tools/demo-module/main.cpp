// Writes the demo module to the path given: make_demo_module OUTPUT
#include <cstdio>
#include <span>

#include "DemoModule.h"
#include "sound/ModuleFormat.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const std::string bytes = demo::ModuleBytes();
    const std::span<const std::uint8_t> module(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // The driver refuses anything its own check does not pass; so does the tool.
    if (sound::ModuleBytes(module) != bytes.size()) {
        std::fprintf(stderr, "%s: the composed module does not pass the module check\n", argv[0]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
