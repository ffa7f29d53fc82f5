#include "analysis/person_segmenter.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/vision_fixtures.hpp"

namespace qm {
namespace {

// Pictures the run writes for a person to look at: build/test-output/analysis/.
std::filesystem::path outputFolder() {
    const auto folder = std::filesystem::path(QM_BIN_DIR).parent_path() / "test-output" / "analysis";
    std::filesystem::create_directories(folder);
    return folder;
}

int maskAt(const PixelBuffer& mask, int x, int y) { return mask.row(y)[x]; }

// A 640 × 480 camera picture: the head at (320, 180), 80 px across, shoulders below it.
const std::shared_ptr<PixelBuffer>& personFrame() {
    static const auto frame = testing::pixelBufferOf(testing::faceFrame(640, 480, 320, 180, 80));
    return frame;
}

TEST(PersonSegmenter, TheMaskCoversFaceAndBodyAndNotTheFarBackground) {
    for (const bool accurate : {true, false}) {
        PersonSegmenter segmenter(accurate);
        const auto mask = segmenter.maskForFrame(*personFrame());
        ASSERT_TRUE(mask) << accurate;
        ASSERT_EQ(mask->width, 640);
        ASSERT_EQ(mask->height, 480);
        ASSERT_GE(mask->bytesPerRow, 640u);
        testing::maskImage(*mask).save(QString::fromStdString(
            (outputFolder() / (accurate ? "person-mask-accurate.png" : "person-mask-balanced.png")).string()));
        struct Point {
            const char* what;
            int x, y;
            bool person;
        };
        const Point points[] = {
            {"face", 320, 190, true},
            {"forehead and hair", 320, 120, true},
            {"chest", 320, 380, true},
            {"shoulder", 250, 330, true},
            {"top-left corner", 30, 30, false},
            {"top-right corner", 610, 30, false},
            {"beside the head", 480, 160, false},
            {"beside the body", 60, 420, false},
            {"beside the body, right", 580, 420, false},
        };
        for (const Point& p : points) {
            const int value = maskAt(*mask, p.x, p.y);
            if (p.person) {
                EXPECT_GE(value, 200) << p.what << (accurate ? " (accurate)" : " (balanced)");
            } else {
                EXPECT_LE(value, 30) << p.what << (accurate ? " (accurate)" : " (balanced)");
            }
        }
    }
    EXPECT_GT(PersonSegmenter(true).settings().iterations, PersonSegmenter(false).settings().iterations);
    EXPECT_EQ(PersonSegmenter(true).quality(), PersonSegmenter::Quality::accurate);
    EXPECT_EQ(PersonSegmenter(false).quality(), PersonSegmenter::Quality::balanced);
}

TEST(PersonSegmenter, NoPersonOrAnUnusableFrameGivesNoMaskAndTheNextGoodFrameDoes) {
    PersonSegmenter segmenter(false);
    QImage empty(320, 240, QImage::Format_ARGB32_Premultiplied);
    empty.fill(testing::faceFixtureBackground);
    EXPECT_FALSE(segmenter.maskForFrame(*testing::pixelBufferOf(empty)));
    EXPECT_FALSE(segmenter.maskForFrame(PixelBuffer{}));
    PixelBuffer torn(64, 64);
    torn.bytes.resize(10);  // fewer bytes than its rows claim
    EXPECT_FALSE(segmenter.maskForFrame(torn));
    EXPECT_TRUE(segmenter.maskForFrame(*personFrame()));
}

TEST(PersonSegmenter, TwoThreadsEachGetTheirOwnFramesMask) {
    PersonSegmenter segmenter(false);
    const auto left = testing::pixelBufferOf(testing::faceFrame(320, 240, 100, 90, 40));
    const auto right = testing::pixelBufferOf(testing::faceFrame(320, 240, 220, 90, 40));
    std::shared_ptr<const PixelBuffer> a, b;
    std::thread first([&] { a = segmenter.maskForFrame(*left); });
    std::thread second([&] { b = segmenter.maskForFrame(*right); });
    first.join();
    second.join();
    ASSERT_TRUE(a && b);
    EXPECT_GE(maskAt(*a, 100, 95), 200);
    EXPECT_LE(maskAt(*a, 220, 60), 30);
    EXPECT_GE(maskAt(*b, 220, 95), 200);
    EXPECT_LE(maskAt(*b, 100, 60), 30);
}

}  // namespace
}  // namespace qm
