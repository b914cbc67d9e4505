#include "presenters/window/PictureFit.h"

#include <algorithm>
#include <cstring>

namespace presenters::window {

PictureRect FitPicture(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const int step = std::min(width / kShownWidth, height / kShownHeight);
    if (step < 1) {
        // Any smaller and whole rows of dots would go ("member" reads "mcmbcr"): one pixel a
        // dot, centred, and what the window has no room for is cut at its edges.
        return {(width - picture::kWidth) / 2, (height - picture::kHeight) / 2, picture::kWidth, picture::kHeight};
    }
    const int w = step * kShownWidth, h = step * kShownHeight;
    return {(width - w) / 2, (height - h) / 2, w, h};
}

PictureRect Visible(const PictureRect& r, int width, int height) {
    const int left = std::max(r.x, 0), top = std::max(r.y, 0);
    const int right = std::min(r.x + r.width, width), bottom = std::min(r.y + r.height, height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

int OpeningStep(int width, int height) {
    return std::max(1, std::min(width / kShownWidth, height / kShownHeight));
}

namespace {

// The dot a window pixel shows, counted from the picture's edge, when `dots` dots are spread
// over `pixels` pixels: the one its middle falls on.
int DotOf(int pixel, int dots, int pixels) { return (2 * pixel + 1) * dots / (2 * pixels); }

// The first pixel that shows dot `dot` or a later one.
int FirstPixelOf(int dot, int dots, int pixels) { return (2 * dot * pixels + dots - 1) / (2 * dots); }

}  // namespace

PictureRect ShownArea(const PictureRect& place, const picture::PictureArea& area) {
    if (place.width <= 0 || place.height <= 0) return {};
    const int left = FirstPixelOf(area.x, picture::kWidth, place.width);
    const int right = FirstPixelOf(area.x + area.width, picture::kWidth, place.width);
    const int top = FirstPixelOf(area.y, picture::kHeight, place.height);
    const int bottom = FirstPixelOf(area.y + area.height, picture::kHeight, place.height);
    return {place.x + left, place.y + top, right - left, bottom - top};
}

void ScalePicture(const std::uint8_t* rgba, const PictureRect& place, const PictureRect& shown,
                  const PixelLayout& layout, std::uint8_t* pixels, int pitch) {
    if (place.width <= 0 || place.height <= 0 || shown.width <= 0 || shown.height <= 0) return;
    const std::size_t rowBytes = std::size_t(shown.width) * std::size_t(layout.bytesPerPixel);
    const int firstDot = DotOf(shown.x - place.x, picture::kWidth, place.width);
    const int lastDot = DotOf(shown.x + shown.width - 1 - place.x, picture::kWidth, place.width);
    std::uint32_t values[picture::kWidth];  // the line's dots in the window's layout
    int previousDotY = -1;
    for (int y = shown.y; y < shown.y + shown.height; ++y) {
        std::uint8_t* out = pixels + std::ptrdiff_t(y) * pitch + std::ptrdiff_t(shown.x) * layout.bytesPerPixel;
        const int dotY = DotOf(y - place.y, picture::kHeight, place.height);
        if (dotY == previousDotY) {
            // The same line of dots as the row above: its pixels again.
            std::memcpy(out, out - pitch, rowBytes);
            continue;
        }
        previousDotY = dotY;
        const std::uint8_t* dot = rgba + (std::size_t(dotY) * picture::kWidth + std::size_t(firstDot)) * 4;
        for (int x = firstDot; x <= lastDot; ++x, dot += 4) {
            values[x] = std::uint32_t(dot[0] >> layout.redLoss) << layout.redShift |
                        std::uint32_t(dot[1] >> layout.greenLoss) << layout.greenShift |
                        std::uint32_t(dot[2] >> layout.blueLoss) << layout.blueShift | layout.alphaMask;
        }
        // DotOf across the row, kept as a quotient and a remainder rather than divided anew.
        const int twice = 2 * place.width;
        int numerator = (2 * (shown.x - place.x) + 1) * picture::kWidth;
        int dotX = numerator / twice, rest = numerator % twice;
        // The window's pixels are whole words of its own memory (SDL's surface rows are
        // aligned to them).
        if (layout.bytesPerPixel == 4) {
            auto* word = reinterpret_cast<std::uint32_t*>(out);
            for (int x = 0; x < shown.width; ++x) {
                word[x] = values[dotX];
                for (rest += 2 * picture::kWidth; rest >= twice; rest -= twice) ++dotX;
            }
        } else {
            auto* word = reinterpret_cast<std::uint16_t*>(out);
            for (int x = 0; x < shown.width; ++x) {
                word[x] = static_cast<std::uint16_t>(values[dotX]);
                for (rest += 2 * picture::kWidth; rest >= twice; rest -= twice) ++dotX;
            }
        }
    }
}

}  // namespace presenters::window
