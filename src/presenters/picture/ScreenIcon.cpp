/*
 * Turns a screen's 4000 bytes into a square icon by running them through the same drawing code
 * that presents the live PC. DrawIcon loads the bytes into a text buffer of its own and has the
 * whole picture drawn without a cursor. LitDots then finds the part that is not black, and Icon
 * samples that box down to the wanted size. Nothing outlives the call, and a blank screen gives an
 * empty result.
 */
#include "presenters/picture/ScreenIcon.h"

#include <cstdlib>

#include "pc/Platform.h"
#include "pc/TextBuffer.h"
#include "pc/VgaDac.h"
#include "pc/VideoBios.h"
#include "presenters/picture/TextModePicture.h"

namespace presenters::picture {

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

// Starts inside out, so the first lit dot sets all four edges; if none is lit, right stays below
// left, which DrawIcon takes as blank.
struct Box {
    int left = kWidth, top = kHeight, right = 0, bottom = 0;  // right, bottom: past the end
};

Box LitDots(const std::vector<std::uint8_t>& rgba) {
    Box box;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* p = &rgba[(std::size_t(y) * kWidth + x) * 4];
            // Alpha is left out of the test because the drawing code makes it opaque for black
            // dots too.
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
    // A box 360 dots wide and 100 high is 360 by 135 as shown, so side is 388.8, left -14.4 and
    // top -126.9: negative offsets are the margin around the logo.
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
                    // The signs are tested on sx and sy because a cast to int truncates towards
                    // zero. Samples outside the box add nothing yet still count among the 16, so
                    // they act as black.
                    if (sx < 0 || sy < 0 || x >= box.right || y >= box.bottom) continue;
                    const std::uint8_t* p = &rgba[(std::size_t(y) * kWidth + x) * 4];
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

}  // namespace

std::vector<std::uint8_t> DrawIcon(const std::uint8_t (&screen)[4000], int size) {
    StillPlatform platform;
    pc::TextBuffer text(platform);
    pc::VideoBios video(text, platform);
    const pc::VgaDac dac;
    text.CopyIn(0, screen, sizeof screen);
    std::vector<std::uint8_t> rgba(kPictureBytes);
    DrawTextMode(text, dac, video, {false, true}, rgba.data());  // no cursor
    const Box box = LitDots(rgba);
    if (box.right <= box.left) return {};
    return Icon(rgba, box, size);
}

}  // namespace presenters::picture
