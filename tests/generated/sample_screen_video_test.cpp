#include "generated/sample_screen_video.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "generated/sample_camera_audio.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using testing::Pixel;
using testing::pixelAt;

// sRGB fractions as bytes, as the painter rounds them.
Pixel rgb(double r, double g, double b) {
    return {static_cast<int>(std::lround(r * 255)), static_cast<int>(std::lround(g * 255)),
            static_cast<int>(std::lround(b * 255)), 255};
}
const Pixel page = rgb(0.95, 0.96, 0.97);
const Pixel sidebar = rgb(0.13, 0.14, 0.18);
const Pixel accent = rgb(0.34, 0.31, 0.92);
const Pixel green = rgb(0.12, 0.67, 0.42);
const Pixel white = rgb(1, 1, 1);
const Pixel fieldGrey = rgb(0.85, 0.86, 0.89);

QImage windowAt(double t, int width = 1600, int height = 1000) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    drawSampleWindow(painter, t, width, height);
    return image;
}

int darkPixels(const QImage& image, QRect box) {
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ++count;
    return count;
}

TEST(SampleScreenVideoTest, WindowFollowsTheScript) {
    struct Probe {
        double t;
        QPoint at;
        Pixel expected;
        const char* what;
    };
    // Points away from any text: the right end of the highlighted rows, the middle of the
    // button's right end, the field's top border, empty panels.
    const std::vector<Probe> probes = {
        {0.0, {1560, 960}, page, "page background"},
        {0.0, {100, 900}, sidebar, "sidebar"},
        {0.0, {300, 170}, accent, "Overview highlighted"},
        {2.4, {300, 250}, sidebar, "Tasks not yet highlighted"},
        {2.5, {300, 250}, accent, "Tasks highlighted"},
        {2.5, {300, 170}, sidebar, "Overview no longer highlighted"},
        {3.7, {300, 330}, accent, "Roadmap highlighted"},
        {13.0, {300, 330}, accent, "the selection never returns"},
        {11.4, {1480, 90}, accent, "Share button"},
        {11.5, {1480, 90}, green, "Shared button"},
        {7.9, {900, 559}, fieldGrey, "field border before focus"},
        {8.0, {900, 559}, accent, "focused field border"},
        {8.0, {900, 640}, white, "inside the empty field"},
        {0.0, {1550, 600}, white, "notes panel right of the field"},
        {0.0, {414, 400}, accent, "first bar of the first card"},
        {0.0, {414, 350}, white, "above the first bar"},
    };
    for (const Probe& probe : probes) {
        const QImage image = windowAt(probe.t);
        EXPECT_TRUE(testing::near(pixelAt(image, probe.at.x(), probe.at.y()), probe.expected, 1))
            << probe.what << " at " << probe.t << " s: " << pixelAt(image, probe.at.x(), probe.at.y());
    }
}

TEST(SampleScreenVideoTest, TypingStartsAtEightPointFourSeconds) {
    struct Case {
        double t;
        int count;
    };
    for (const Case c : {Case{0, 0}, Case{8.29, 0}, Case{251.0 / 30, 0}, Case{252.0 / 30, 1}, Case{341.0 / 30, 40},
                         Case{342.0 / 30, 41}, Case{14, 41}})
        EXPECT_EQ(typedCharacterCount(c.t), c.count) << c.t;

    const QRect firstLetter(416, 598, 24, 26);  // where "S" stands, left of the baseline at y 620
    EXPECT_EQ(darkPixels(windowAt(251.0 / 30), firstLetter), 0);
    EXPECT_GT(darkPixels(windowAt(252.0 / 30), firstLetter), 20);
}

TEST(SampleScreenVideoTest, BarHeightsFollowTheirWave) {
    // At t = 0 bar j of card c is (0.45 + 0.4 sin(c + 1.3 j)) × 0.13 H high, on the line 0.42 H.
    const QImage image = windowAt(0, 800, 500);
    const double sw = 0.21 * 800, cw = (800 - sw - 160) / 3, bw = cw / 11;
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 7; ++j) {
            const double h = (0.45 + 0.4 * std::sin(c + 1.3 * j)) * 0.13 * 500;
            const int x = static_cast<int>(sw + 40 + c * (cw + 40) + 22 + j * (bw + 6) + bw / 2);
            int top = static_cast<int>(0.42 * 500) - 1;
            while (top > 0 && pixelAt(image, x, top - 1) != white) --top;
            EXPECT_NEAR(0.42 * 500 - top, h, 1.0) << "card " << c << " bar " << j;
        }
}

TEST(SampleCameraTest, FigureSwaysInFrontOfTheGradient) {
    auto cameraAt = [](double t) {
        QImage image(sampleCameraWidth, sampleCameraHeight, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        drawSampleCamera(painter, t);
        return image;
    };
    const QImage still = cameraAt(0);
    EXPECT_TRUE(testing::near(pixelAt(still, 480, 200), rgb(0.93, 0.76, 0.62), 1)) << "head";
    EXPECT_TRUE(testing::near(pixelAt(still, 480, 500), rgb(0.2, 0.26, 0.5), 1)) << "body";
    EXPECT_TRUE(testing::near(pixelAt(still, 5, 0), rgb(0.3, 0.36, 0.48), 2)) << "top of the backdrop";
    EXPECT_TRUE(testing::near(pixelAt(still, 5, 539), rgb(0.13, 0.15, 0.22), 2)) << "bottom of the backdrop";
    // The centre line swings to 496 at a quarter period: the head's left edge moves from 400 to 416.
    const QImage swayed = cameraAt(std::numbers::pi / 2 / 1.1);
    EXPECT_TRUE(testing::near(pixelAt(still, 408, 205), rgb(0.93, 0.76, 0.62), 1));
    EXPECT_FALSE(testing::near(pixelAt(swayed, 408, 205), rgb(0.93, 0.76, 0.62), 30));
}

TEST(SampleToneTest, MicrophonePulsesAndPausesAndTheChordStaysQuiet) {
    float micPeak = 0, systemPeak = 0;
    for (int i = 0; i < 14 * 48000; ++i) {
        const double s = i / 48000.0;
        micPeak = std::max(micPeak, std::abs(sampleToneValue(false, s)));
        systemPeak = std::max(systemPeak, std::abs(sampleToneValue(true, s)));
    }
    EXPECT_LT(micPeak, 0.35f);
    EXPECT_GT(micPeak, 0.3f);
    EXPECT_LE(systemPeak, 0.06f);
    EXPECT_GT(systemPeak, 0.05f);
    // On from 0 to about 1.567 s, silent until about 2.719 s, then the same every 1/0.35 s.
    auto loudest = [](double from, double to) {
        float peak = 0;
        for (double s = from; s < to; s += 1 / 48000.0) peak = std::max(peak, std::abs(sampleToneValue(false, s)));
        return peak;
    };
    EXPECT_GT(loudest(0.0, 0.33), 0.2f);
    EXPECT_EQ(loudest(1.58, 2.70), 0.0f);
    EXPECT_GT(loudest(2.73, 3.1), 0.2f);
    EXPECT_EQ(loudest(1.58 + 1 / 0.35, 2.70 + 1 / 0.35), 0.0f);
    // The squared half-wave envelope is silent for half of every 1 / 3.1 s.
    EXPECT_EQ(loudest(0.5 / 3.1 + 1e-4, 1 / 3.1 - 1e-4), 0.0f);
}

}  // namespace
}  // namespace qm
