// Writes the desktop icon (presenters/picture/ScreenIcon.h draws it, the window's too) as an
// 8-bit RGB PNG in each size the desktop's icon theme looks for.
//
//   zyph-make-icon OUT_FOLDER SIZE...   writes OUT_FOLDER/zyphgen-SIZE.png for each size
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "presenters/picture/ScreenIcon.h"
#include "program/screens/ScreenImages.h"

namespace {

// Bitwise, least significant bit first: `0u - (crc & 1u)` is all ones when the low bit is set and
// zero otherwise, so the polynomial is mixed in without a branch. Inverting on entry and exit lets
// a returned value be passed back as `crc` to carry on over more bytes.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t count, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts `data` alone, while the CRC covers the four type letters as well. IEND
// therefore has length 0 but still a CRC over its name.
void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    PutBig32(png, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBig32(png, Crc32(body.data(), body.size()));
}

// An 8-bit RGB PNG whose image data is zlib's stored (uncompressed) blocks: an icon is
// small, and no compression library is needed to write it.
std::vector<std::uint8_t> Png(const std::vector<std::uint8_t>& rgb, int size) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);  // no filter
        // `rgb` must hold at least size * size * 3 bytes, since the rows are copied by offset
        // without a check.
        raw.insert(raw.end(), rgb.begin() + std::ptrdiff_t(y) * size * 3, rgb.begin() + std::ptrdiff_t(y + 1) * size * 3);
    }
    std::vector<std::uint8_t> zlib = {0x78, 0x01};
    // A stored block's length has 16 bits, so the data is cut at 65535. Size 256 gives 256 * 769 =
    // 196864 raw bytes: three full blocks and a last one of 259. The `at == 0` test lets empty
    // data still produce one final block.
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        const std::size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        // Only the last block carries the final flag. The rest of the byte is zero: block type
        // "stored", then padding.
        zlib.push_back(at + n == raw.size() ? 1 : 0);
        // Length and its complement go low byte first, unlike PNG's own numbers: 784 (0310h)
        // becomes 10 03 EF FC.
        zlib.push_back(static_cast<std::uint8_t>(n));
        zlib.push_back(static_cast<std::uint8_t>(n >> 8));
        zlib.push_back(static_cast<std::uint8_t>(~n));
        zlib.push_back(static_cast<std::uint8_t>(~n >> 8));
        zlib.insert(zlib.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
        at += n;
        if (n == 0) break;
    }
    std::uint32_t a = 1, b = 0;  // Adler-32 of the raw data
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // The checksum covers the filter bytes and pixels, not the block headers, and is stored high
    // byte first.
    PutBig32(zlib, (b << 16) | a);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(size));
    PutBig32(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", zlib);
    Chunk(png, "IEND", {});
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        // Text that is no number comes out of atoi as 0 and is refused here too.
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "%s: %s is no icon size\n", argv[0], argv[i]);
            return 2;
        }
        const std::vector<std::uint8_t> icon = presenters::picture::DrawIcon(IntroScreen.bytes, size);
        if (icon.empty()) {
            std::fprintf(stderr, "%s: the intro screen is blank\n", argv[0]);
            return 1;
        }
        const std::vector<std::uint8_t> png = Png(icon, size);
        const std::string path = std::string(argv[1]) + "/zyphgen-" + argv[i] + ".png";
        // Written data may sit in the stream's buffer until it is closed, so fclose's result
        // counts as part of the write.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
