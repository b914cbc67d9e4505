// Where the 720 x 400 picture goes in a window: 4:3, by whole steps, centred.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "presenters/window/PictureFit.h"

using presenters::window::FitPicture;
using presenters::window::OpeningStep;
using presenters::window::PictureRect;

TEST(PictureFit, WholeStepsWhereTheyFitOtherwiseOnePixelADotCentred) {
    struct Case {
        int width, height;
        PictureRect place;
    } cases[] = {
        {720, 540, {0, 0, 720, 540}},
        {1440, 1080, {0, 0, 1440, 1080}},
        {1920, 1080, {240, 0, 1440, 1080}},     // a 16:9 screen: black bars at the sides
        {1439, 1079, {359, 269, 720, 540}},     // one dot short of step 2 stays at step 1
        {2560, 1600, {560, 260, 1440, 1080}},   // not 3 steps: 1620 lines do not fit
        // Smaller than one step: one pixel a dot, centred, cut at the window's edges.
        {720, 500, {0, 50, 720, 400}},
        {500, 375, {-110, -12, 720, 400}},
        {800, 300, {40, -50, 720, 400}},
        {0, 540, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(FitPicture(c.width, c.height), c.place);
    }
}

TEST(PictureFit, ANewWindowOpensAtTheLargestStepTheDesktopHasRoomFor) {
    EXPECT_EQ(OpeningStep(1600, 1200), 2);
    EXPECT_EQ(OpeningStep(3840, 2100), 3);
    EXPECT_EQ(OpeningStep(1280, 720), 1);
    EXPECT_EQ(OpeningStep(640, 480), 1);  // too small for one: one all the same
}

TEST(PictureFit, CellsShownOneByOneMakeTheWholePictureAtAnySize) {
    // A picture of distinct dots, scaled whole, and again cell by cell into a second window:
    // the two windows must be the same pixel for pixel, and the cells' areas must tile the
    // picture's place exactly.
    std::vector<std::uint8_t> rgba(presenters::picture::kPictureBytes);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 7 + i / 2880);
    const presenters::window::PixelLayout layout;
    for (const auto& [width, height] : {std::pair{720, 540}, {1440, 1080}, {1000, 700}, {360, 300}, {500, 375}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const PictureRect place = FitPicture(width, height);
        const PictureRect visible = presenters::window::Visible(place, width, height);
        const int pitch = width * 4 + 12;  // windows may pad their rows
        std::vector<std::uint8_t> whole(std::size_t(pitch) * height), cells(whole.size());
        presenters::window::ScalePicture(rgba.data(), place, visible, layout, whole.data(), pitch);
        long covered = 0;
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                const PictureRect shown = presenters::window::Visible(
                    presenters::window::ShownArea(place, {column * 9, row * 16, 9, 16}), width, height);
                covered += long(shown.width) * shown.height;
                presenters::window::ScalePicture(rgba.data(), place, shown, layout, cells.data(), pitch);
            }
        }
        EXPECT_EQ(covered, long(visible.width) * visible.height);
        EXPECT_TRUE(cells == whole);
        EXPECT_EQ(presenters::window::ShownArea(place, {0, 0, 720, 400}), place);
    }
}

TEST(PictureFit, PixelsTakeTheWindowsLayout) {
    // One orange dot at the picture's corner, shown at 720 x 540: the first pixel.
    std::vector<std::uint8_t> rgba(presenters::picture::kPictureBytes);
    rgba[0] = 0xFF, rgba[1] = 0xAA, rgba[2] = 0x55, rgba[3] = 0xFF;
    const PictureRect place{0, 0, 720, 540}, corner{0, 0, 1, 1};
    struct Case {
        const char* name;
        presenters::window::PixelLayout layout;
        std::uint32_t pixel;
    } cases[] = {
        {"XRGB8888", {4, 16, 8, 0, 0, 0, 0, 0}, 0x00FFAA55},
        {"ABGR8888", {4, 0, 8, 16, 0, 0, 0, 0xFF000000}, 0xFF55AAFF},
        {"RGB565", {2, 11, 5, 0, 3, 2, 3, 0}, 0xFD4A},
    };
    for (const Case& c : cases) {
        std::uint8_t pixels[4] = {};
        presenters::window::ScalePicture(rgba.data(), place, corner, c.layout, pixels, 4);
        std::uint32_t got = 0;
        std::memcpy(&got, pixels, std::size_t(c.layout.bytesPerPixel));
        EXPECT_EQ(got, c.pixel) << c.name;
    }
}
