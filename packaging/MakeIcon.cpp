// Draws the desktop icon from the intro's logo: the intro screen as the VGA shows it at power
// on (9 x 16 cells, the default palette), the logo's bounding box cut out, shown at 4:3 as on
// the monitor, centred in a black square and averaged down to each icon size, written as PNG.
//
//   zyph-make-icon OUT_FOLDER SIZE...   writes OUT_FOLDER/zyphgen-SIZE.png for each size
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/Platform.h"
#include "pc/TextBuffer.h"
#include "pc/VgaDac.h"
#include "pc/VideoBios.h"
#include "presenters/picture/TextModePicture.h"
#include "program/screens/ScreenImages.h"

namespace {

// Nothing here waits, sounds or ends: the units only need someone to tell of their changes.
class StillPlatform : public pc::Platform {
public:
    std::uint64_t Now() override { return 0; }
    void SleepUntil(std::uint64_t) override {}
    void WaitForKey() override {}
    void SpeakerChanged(unsigned) override {}
    void Bell() override {}
    [[noreturn]] void Exit(int code) override { std::exit(code); }
};

// A VGA's 400 lines fill the height a 4:3 tube gives 540 of.
constexpr double kDotHeight = 540.0 / 400.0;

struct Box {
    int left = presenters::picture::kWidth, top = presenters::picture::kHeight, right = 0, bottom = 0;  // right, bottom: past the end
};

Box LitDots(const std::vector<std::uint8_t>& rgba) {
    Box box;
    for (int y = 0; y < presenters::picture::kHeight; ++y) {
        for (int x = 0; x < presenters::picture::kWidth; ++x) {
            const std::uint8_t* p = &rgba[(std::size_t(y) * presenters::picture::kWidth + x) * 4];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            if (x < box.left) box.left = x;
            if (y < box.top) box.top = y;
            if (x + 1 > box.right) box.right = x + 1;
            if (y + 1 > box.bottom) box.bottom = y + 1;
        }
    }
    return box;
}

// The icon's RGB pixels: each the average of 4 x 4 samples of the picture as shown.
std::vector<std::uint8_t> Icon(const std::vector<std::uint8_t>& rgba, const Box& box, int size) {
    const double width = box.right - box.left;
    const double height = (box.bottom - box.top) * kDotHeight;
    const double side = (width > height ? width : height) * 1.08;  // a small black margin
    const double left = (width - side) / 2, top = (height - side) / 2;
    constexpr int kSamples = 4;
    std::vector<std::uint8_t> rgb(std::size_t(size) * size * 3);
    for (int v = 0; v < size; ++v) {
        for (int u = 0; u < size; ++u) {
            unsigned sum[3] = {0, 0, 0};
            for (int sv = 0; sv < kSamples; ++sv) {
                for (int su = 0; su < kSamples; ++su) {
                    const double sx = left + (u + (su + 0.5) / kSamples) * side / size;
                    const double sy = top + (v + (sv + 0.5) / kSamples) * side / size;
                    const int x = box.left + static_cast<int>(sx >= 0 ? sx : -1);
                    const int y = box.top + static_cast<int>(sy >= 0 ? sy / kDotHeight : -1);
                    if (sx < 0 || sy < 0 || x >= box.right || y >= box.bottom) continue;
                    const std::uint8_t* p = &rgba[(std::size_t(y) * presenters::picture::kWidth + x) * 4];
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                }
            }
            for (int c = 0; c < 3; ++c) {
                rgb[(std::size_t(v) * size + u) * 3 + c] =
                    static_cast<std::uint8_t>((sum[c] + kSamples * kSamples / 2) / (kSamples * kSamples));
            }
        }
    }
    return rgb;
}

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
        raw.insert(raw.end(), rgb.begin() + std::ptrdiff_t(y) * size * 3, rgb.begin() + std::ptrdiff_t(y + 1) * size * 3);
    }
    std::vector<std::uint8_t> zlib = {0x78, 0x01};
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        const std::size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        zlib.push_back(at + n == raw.size() ? 1 : 0);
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
    StillPlatform platform;
    pc::TextBuffer text(platform);
    pc::VideoBios video(text, platform);
    const pc::VgaDac dac;
    text.CopyIn(0, IntroScreen.bytes, sizeof IntroScreen.bytes);
    std::vector<std::uint8_t> rgba(presenters::picture::kPictureBytes);
    presenters::picture::DrawTextMode(text, dac, video, {false, true}, rgba.data());  // no cursor
    const Box box = LitDots(rgba);
    if (box.right <= box.left) {
        std::fprintf(stderr, "%s: the intro screen is blank\n", argv[0]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "%s: %s is no icon size\n", argv[0], argv[i]);
            return 2;
        }
        const std::vector<std::uint8_t> png = Png(Icon(rgba, box, size), size);
        const std::string path = std::string(argv[1]) + "/zyphgen-" + argv[i] + ".png";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
