// Where the 720 x 400 picture goes in a window: 4:3, by whole steps, centred.
#include <gtest/gtest.h>

#include "presenters/window/PictureFit.h"

using pc::window::FitPicture;
using pc::window::OpeningStep;
using pc::window::PictureRect;

TEST(PictureFit, WholeStepsWhereTheyFitTheLargest43OtherwiseCentred) {
    struct Case {
        int width, height;
        PictureRect place;
    } cases[] = {
        {720, 540, {0, 0, 720, 540}},
        {1440, 1080, {0, 0, 1440, 1080}},
        {1920, 1080, {240, 0, 1440, 1080}},     // a 16:9 screen: black bars at the sides
        {1439, 1079, {359, 269, 720, 540}},     // one dot short of step 2 stays at step 1
        {2560, 1600, {560, 260, 1440, 1080}},   // not 3 steps: 1620 lines do not fit
        {360, 400, {0, 65, 360, 270}},          // smaller than one step: the largest 4:3
        {800, 300, {200, 0, 400, 300}},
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
