#include "presenters/window/PictureFit.h"

#include <algorithm>

namespace pc::window {

PictureRect FitPicture(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const int step = std::min(width / kShownWidth, height / kShownHeight);
    int w, h;
    if (step >= 1) {
        w = step * kShownWidth;
        h = step * kShownHeight;
    } else if (width * kShownHeight <= height * kShownWidth) {
        w = width;
        h = std::max(1, width * kShownHeight / kShownWidth);
    } else {
        h = height;
        w = std::max(1, height * kShownWidth / kShownHeight);
    }
    return {(width - w) / 2, (height - h) / 2, w, h};
}

int OpeningStep(int width, int height) {
    return std::max(1, std::min(width / kShownWidth, height / kShownHeight));
}

}  // namespace pc::window
