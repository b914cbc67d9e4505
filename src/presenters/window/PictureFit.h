// Where the VGA's 720 x 400 picture goes in a window. A VGA monitor showed those lines on a
// 4:3 tube, so the picture is shown 720 x 540 per step; the steps are whole where the window
// allows, so every dot of the picture is the same number of pixels across, and the rest of
// the window is black around it. Pure.
#pragma once

#include <cstdint>

#include "presenters/picture/TextModePicture.h"

namespace presenters::window {

inline constexpr int kShownWidth = 720;
inline constexpr int kShownHeight = 540;

struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// The picture's rectangle in an output of `width` x `height` pixels, centred: the largest
// whole step that fits, or, in an output smaller than one step, the picture at one pixel a
// dot (720 x 400), which may then reach past the output's edges.
PictureRect FitPicture(int width, int height);

// The part of `r` inside an output of `width` x `height` pixels.
PictureRect Visible(const PictureRect& r, int width, int height);

// The whole step a new window opens at on a desktop whose usable area is `width` x
// `height`: the largest that fits, 1 at least.
int OpeningStep(int width, int height);

// The window's pixels that show the picture's dots in `area` when the picture fills `place`.
// A pixel shows the dot its middle falls on, so the areas of neighbouring cells meet without
// a gap or an overlap at any size.
PictureRect ShownArea(const PictureRect& place, const picture::PictureArea& area);

// How a window's pixels hold a colour: each channel's top bits at their place in a 16- or
// 32-bit word in the machine's order, with the alpha bits set.
struct PixelLayout {
    int bytesPerPixel = 4;
    int redShift = 16, greenShift = 8, blueShift = 0;
    int redLoss = 0, greenLoss = 0, blueLoss = 0;
    std::uint32_t alphaMask = 0;
};

// Copies the picture's dots (picture::kWidth x picture::kHeight RGBA) that `shown` covers into the
// window's `pixels`, scaled to `place` by the nearest dot.
void ScalePicture(const std::uint8_t* rgba, const PictureRect& place, const PictureRect& shown,
                  const PixelLayout& layout, std::uint8_t* pixels, int pitch);

}  // namespace presenters::window
