#include "capture/picture_fit.hpp"

#include <gtest/gtest.h>

#include "capture_test_support.hpp"

namespace qm {
namespace {

int red(const PixelBuffer& p, int x, int y) { return p.pixel(x, y)[2]; }

// A window that changed size during a take is fitted into the track's size: scaled to fit,
// its aspect kept, centred, black around it.
TEST(FitPicture, ScalesToFitKeepingTheAspectAndCentres) {
    struct Case {
        int sw, sh, w, h;
        int insideX, insideY;    // a point that must show the picture
        int outsideX, outsideY;  // a point that must be black (-1: none)
    };
    const Case cases[] = {
        {200, 100, 100, 100, 50, 30, 50, 20},   // wide into square: bars above and below
        {100, 200, 100, 100, 30, 50, 20, 50},   // tall into square: bars left and right
        {50, 40, 50, 40, 0, 0, -1, -1},         // same size: copied as it is
        {40, 30, 80, 60, 79, 59, -1, -1},       // smaller: scaled up to fill
    };
    for (const auto& c : cases) {
        const auto source = testing::solidPicture(c.sw, c.sh, 250, 0, 0);
        const PixelBuffer out = fitPicture(*source, c.w, c.h);
        ASSERT_EQ(out.width, c.w);
        ASSERT_EQ(out.height, c.h);
        EXPECT_EQ(red(out, c.insideX, c.insideY), 250) << c.sw << "x" << c.sh;
        if (c.outsideX >= 0) {
            EXPECT_EQ(red(out, c.outsideX, c.outsideY), 0) << c.sw << "x" << c.sh;
        }
        EXPECT_EQ(out.pixel(c.w / 2, c.h / 2)[3], 255);
    }
}

}  // namespace
}  // namespace qm
