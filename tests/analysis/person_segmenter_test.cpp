#include "analysis/person_segmenter.hpp"

#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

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

// A place in a camera picture and whether the mask must hold the person there.
struct MaskPoint {
    const char* what;
    int x, y;
    bool person;
};

void expectMaskAt(const PixelBuffer& mask, const std::vector<MaskPoint>& points, const char* which) {
    for (const MaskPoint& p : points) {
        const int value = maskAt(mask, p.x, p.y);
        if (p.person) {
            EXPECT_GE(value, 200) << p.what << " (" << which << ")";
        } else {
            EXPECT_LE(value, 30) << p.what << " (" << which << ")";
        }
    }
}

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
        expectMaskAt(*mask, {
            {"face", 320, 190, true},
            {"forehead and hair", 320, 120, true},
            {"chest", 320, 380, true},
            {"shoulder", 250, 330, true},
            {"top-left corner", 30, 30, false},
            {"top-right corner", 610, 30, false},
            {"beside the head", 480, 160, false},
            {"beside the body", 60, 420, false},
            {"beside the body, right", 580, 420, false},
        }, accurate ? "accurate" : "balanced");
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

// A camera picture of 480 × 270 with nobody's face to find: a head and a body drawn as plain
// shapes (turned away, say), `shift` pixels right of the middle, in front of a still wall
// with a lamp; or, with no figure, the wall alone. Every frame has its own faint sensor noise.
QImage figureFrame(std::optional<double> shift, int index, int light = 0) {
    const int W = 480, H = 270;
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient wall(QPointF(0, 0), QPointF(0, H));
    wall.setColorAt(0, QColor(90 + light, 100 + light, 125 + light));
    wall.setColorAt(1, QColor(40 + light, 45 + light, 60 + light));
    p.fillRect(image.rect(), wall);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 200, 120));
    p.drawEllipse(QPointF(60, 60), 14, 20);  // a lamp on the wall
    if (shift) {
        const double cx = W / 2.0 + *shift;
        p.setBrush(QColor(70, 50, 40));  // the back of a head: hair
        p.drawEllipse(QRectF(cx - 40, 55, 80, 95));
        p.setBrush(QColor(50, 70, 140));  // a jumper, cut off by the bottom edge
        p.drawEllipse(QRectF(cx - 95, 165, 190, 210));
    }
    p.end();
    std::uint32_t seed = 2246822519u * static_cast<std::uint32_t>(index + 7);
    for (int y = 0; y < H; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < W; x += 2) {
            seed = seed * 1664525u + 1013904223u;
            const int d = static_cast<int>(seed >> 29) - 3;
            const QColor c(line[x]);
            line[x] = qRgb(std::clamp(c.red() + d, 0, 255), std::clamp(c.green() + d, 0, 255),
                           std::clamp(c.blue() + d, 0, 255));
        }
    }
    return image;
}

// Without a face, the person is found where the picture moves against its still background,
// and the cut follows the figure, not the place it moved through; a still picture and one
// whose light alone changes show nobody.
TEST(PersonSegmenter, WithoutAFaceThePersonIsFoundWhereThePictureMoves) {
    const auto sway = [](int i) { return 12 * std::sin(i * 0.2); };
    for (const bool accurate : {true, false}) {
        PersonSegmenter segmenter(accurate);
        std::shared_ptr<const PixelBuffer> mask;
        int first = -1;
        for (int i = 0; i < 20; ++i) {
            mask = segmenter.maskForFrame(*testing::pixelBufferOf(figureFrame(sway(i), i)));
            if (mask && first < 0) first = i;
        }
        ASSERT_TRUE(mask) << accurate;
        EXPECT_LE(first, 10) << "found within the first moments";
        testing::maskImage(*mask).save(QString::fromStdString(
            (outputFolder() / (accurate ? "moving-mask-accurate.png" : "moving-mask-balanced.png")).string()));
        const int cx = 240 + static_cast<int>(std::lround(sway(19)));
        expectMaskAt(*mask, {
            {"head", cx, 100, true},          {"body", cx, 240, true},         {"shoulder", cx - 60, 230, true},
            {"above the head", cx, 25, false}, {"beside the head", cx - 80, 90, false},
            {"beside the head, right", cx + 80, 90, false}, {"the lamp", 60, 60, false},
            {"lower corner", 20, 255, false},
        }, accurate ? "accurate" : "balanced");
    }
    struct Still {
        const char* name;
        std::function<QImage(int)> frame;
    } stills[] = {
        {"a still figure", [](int i) { return figureFrame(0.0, i); }},
        {"an empty wall", [](int i) { return figureFrame(std::nullopt, i); }},
        {"the light going up and down", [](int i) { return figureFrame(std::nullopt, i, (i % 2) * 60); }},
    };
    for (const Still& still : stills) {
        PersonSegmenter segmenter(false);
        for (int i = 0; i < 30; ++i) EXPECT_FALSE(segmenter.maskForFrame(*testing::pixelBufferOf(still.frame(i)))) << still.name << " " << i;
    }
}

// Frames shown before the first mask teach the segmenter where the picture moves, so the
// first mask asked for already cuts the person out.
TEST(PersonSegmenter, ALessonBeforeTheFirstMaskFindsThePersonAtOnce) {
    PersonSegmenter segmenter(false);
    int shown = 0;
    segmenter.learnFirst([&](const std::function<void(const PixelBuffer&)>& show) {
        for (int i = 0; i < 20; ++i, ++shown) show(*testing::pixelBufferOf(figureFrame(12 * std::sin(i * 0.3), i)));
    });
    EXPECT_EQ(shown, 0) << "the lesson waits for the first mask";
    const auto mask = segmenter.maskForFrame(*testing::pixelBufferOf(figureFrame(0.0, 99)));
    EXPECT_EQ(shown, 20);
    ASSERT_TRUE(mask);
    EXPECT_GE(maskAt(*mask, 240, 100), 200);
    EXPECT_LE(maskAt(*mask, 20, 20), 30);
    segmenter.maskForFrame(*testing::pixelBufferOf(figureFrame(0.0, 100)));
    EXPECT_EQ(shown, 20) << "taught once";
}

}  // namespace
}  // namespace qm
