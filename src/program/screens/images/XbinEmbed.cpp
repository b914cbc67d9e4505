// Build-time tool: turns the screens' XBin files into the program's constant data.
//   XbinEmbed OUTPUT.cpp IMAGE0.xb IMAGE1.xb ...
// Each file must be an 80 x 25 XBin (palette and font optional and ignored, compressed or
// not); the output defines `ScreenImages`, one 4000-byte image per file in argument order.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 80, kHeight = 25, kCells = kWidth * kHeight;

bool Fail(const std::string& file, const char* why) {
    std::fprintf(stderr, "XbinEmbed: %s: %s\n", file.c_str(), why);
    return false;
}

// XBin: "XBIN" 1Ah, width and height (16-bit little-endian), font height, flags
// (bit 0 palette, bit 1 font, bit 2 compressed, bit 4 512 characters), then the palette
// (48 bytes), the font (256 or 512 x height bytes) and the character/attribute pairs.
bool ReadXbin(const std::string& file, std::vector<std::uint8_t>& cells) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 11 || std::string(b.begin(), b.begin() + 5) != "XBIN\x1A") return Fail(file, "not an XBin file");
    const int width = b[5] | b[6] << 8, height = b[7] | b[8] << 8, fontHeight = b[9], flags = b[10];
    if (width != kWidth || height != kHeight) return Fail(file, "not 80 x 25");
    std::size_t at = 11;
    if (flags & 1) at += 48;
    if (flags & 2) at += static_cast<std::size_t>((flags & 16) ? 512 : 256) * (fontHeight ? fontHeight : 16);
    cells.clear();
    if (!(flags & 4)) {
        if (b.size() < at + kCells * 2) return Fail(file, "image data cut short");
        cells.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + kCells * 2);
        return true;
    }
    // Compressed: each run starts with a byte whose top two bits give its kind (00 raw,
    // 01 one character, 10 one attribute, 11 one cell) and whose low six its length - 1.
    while (cells.size() < kCells * 2) {
        if (at >= b.size()) return Fail(file, "compressed data cut short");
        const int kind = b[at] >> 6, count = (b[at] & 63) + 1;
        ++at;
        std::uint8_t ch = 0, attr = 0;
        if (kind == 1 || kind == 3) { if (at >= b.size()) break; ch = b[at++]; }
        if (kind == 2 || kind == 3) { if (at >= b.size()) break; attr = b[at++]; }
        for (int i = 0; i < count; ++i) {
            if (kind == 0 || kind == 2) { if (at >= b.size()) return Fail(file, "compressed data cut short"); ch = b[at++]; }
            if (kind == 0 || kind == 1) { if (at >= b.size()) return Fail(file, "compressed data cut short"); attr = b[at++]; }
            cells.push_back(ch);
            cells.push_back(attr);
        }
    }
    if (cells.size() != kCells * 2) return Fail(file, "compressed data runs past the image");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: XbinEmbed OUTPUT.cpp IMAGE.xb...\n");
        return 2;
    }
    std::string out = "// Made at build time from the screens' XBin files. Do not edit.\n"
                      "#include \"program/screens/ScreenImages.h\"\n\n"
                      "const ScreenImage ScreenImages[] = {\n";
    std::vector<std::uint8_t> cells;
    for (int i = 2; i < argc; ++i) {
        if (!ReadXbin(argv[i], cells)) return 1;
        out += "    {{";
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (k % 32 == 0) out += "\n        ";
            out += std::to_string(cells[k]);
            out += ',';
        }
        out += "\n    }},\n";
    }
    out += "};\n";
    std::ofstream(argv[1], std::ios::binary) << out;
    return 0;
}
