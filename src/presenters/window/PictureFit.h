// Where the VGA's 720 x 400 picture goes in a window. A VGA monitor showed those lines on a
// 4:3 tube, so the picture is shown 720 x 540 per step; the steps are whole where the window
// allows, so every dot of the picture is the same number of pixels across, and the rest of
// the window is black around it. Pure.
#pragma once

namespace pc::window {

inline constexpr int kShownWidth = 720;
inline constexpr int kShownHeight = 540;

struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// The picture's rectangle in an output of `width` x `height` pixels, centred: the largest
// whole step that fits, or, in an output smaller than one step, the largest 4:3 that fits.
PictureRect FitPicture(int width, int height);

// The whole step a new window opens at on a desktop whose usable area is `width` x
// `height`: the largest that fits, 1 at least.
int OpeningStep(int width, int height);

}  // namespace pc::window
