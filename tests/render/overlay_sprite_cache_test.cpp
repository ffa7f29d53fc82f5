// Callout and brand sprites: the cache's keys and eviction, and the measurements and colours
// of badges, labels, arrows, titles, lower thirds and images.
#include <gtest/gtest.h>

#include <cmath>

#include "render/overlay_sprite_cache.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using O = OverlaySpriteCache;
using testing::pixelAt;
using testing::TempFolder;

const RGBA kGreen{0.24, 0.86, 0.59, 1};

TEST(OverlaySpriteCache, KeepsTheLast48KindsMade) {
    QM_REQUIRE_GPU();
    OverlaySpriteCache cache;
    auto first = cache.sprite(O::Badge{1, kGreen, 20});
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.sprite(O::Badge{1, kGreen, 20})->texture, first->texture);
    // Any field makes a new kind: the colour here.
    EXPECT_NE(cache.sprite(O::Badge{1, {0.24, 0.86, 0.6, 1}, 20})->texture, first->texture);
    for (int i = 2; i <= 48; ++i) cache.sprite(O::Badge{i, kGreen, 20});
    EXPECT_EQ(cache.paintCount(), 49);
    EXPECT_NE(cache.sprite(O::Badge{1, kGreen, 20})->texture, first->texture);
    EXPECT_EQ(cache.paintCount(), 50);

    // An image whose file is missing gives no sprite and is not remembered.
    EXPECT_FALSE(cache.sprite(O::Image{"/nonexistent/logo.png", 0, 64}));
    EXPECT_FALSE(cache.sprite(O::Image{"/nonexistent/logo.png", 0, 64}));
    EXPECT_EQ(cache.paintCount(), 52);
}

TEST(OverlaySpriteCache, RepaintsAnImageWhoseFileChanged) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const std::string path = (folder.path() / "logo.png").string();
    QImage logo(100, 50, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(QString::fromStdString(path)));
    OverlaySpriteCache cache;
    auto sprite = cache.sprite(O::Image{path, 1, 40});
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->width, 40);
    EXPECT_EQ(sprite->height, 20);
    EXPECT_EQ(cache.sprite(O::Image{path, 1, 40})->texture, sprite->texture);
    EXPECT_NE(cache.sprite(O::Image{path, 2, 40})->texture, sprite->texture);
}

TEST(OverlaySpritePainting, BadgesAreSizedFromTheirPixelSize) {
    EXPECT_EQ(O::paint(O::Badge{3, kGreen, 4}).size(), QSize(12, 12));
    const QImage badge = O::paint(O::Badge{7, kGreen, 40});
    EXPECT_EQ(badge.size(), QSize(60, 60));
    // A white rim around the coloured disc, the digit dark on the light green.
    EXPECT_TRUE(testing::near(pixelAt(badge, 30, 11), {255, 255, 255, 255}, 30)) << pixelAt(badge, 30, 11);
    EXPECT_TRUE(testing::near(pixelAt(badge, 18, 30), {61, 219, 150, 255}, 3)) << pixelAt(badge, 18, 30);
    bool darkDigit = false;
    for (int x = 25; x < 35; ++x)
        for (int y = 20; y < 40; ++y)
            if (pixelAt(badge, x, y).g < 40) darkDigit = true;
    EXPECT_TRUE(darkDigit);
}

// The share of the box's pixels that are near white and near black.
std::pair<int, int> textShades(const QImage& image) {
    int white = 0, black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            auto p = pixelAt(image, x, y);
            if (p.a < 250) continue;
            if (p.r > 235 && p.g > 235 && p.b > 235) ++white;
            if (p.r < 30 && p.g < 30 && p.b < 30) ++black;
        }
    return {white, black};
}

TEST(OverlaySpritePainting, LabelsPickTheirTextColourByLuminance) {
    auto [whiteOnYellow, blackOnYellow] = textShades(O::paint(O::Label{"Save", {1, 0.85, 0.2, 1}, 24, BrandFont::system}));
    EXPECT_EQ(whiteOnYellow, 0);
    EXPECT_GT(blackOnYellow, 20);
    auto [whiteOnBlue, blackOnBlue] = textShades(O::paint(O::Label{"Save", {0.1, 0.2, 0.7, 1}, 24, BrandFont::system}));
    EXPECT_GT(whiteOnBlue, 20);
    EXPECT_EQ(blackOnBlue, 0);
}

TEST(OverlaySpritePainting, ArrowsAreOneShapeMirrored) {
    const QImage lowerRight = O::paint(O::Arrow{O::ArrowFrom::lowerRight, kGreen, 100});
    EXPECT_EQ(lowerRight.size(), QSize(124, 124));
    const QImage upperLeft = O::paint(O::Arrow{O::ArrowFrom::upperLeft, kGreen, 100});
    const QImage upperRight = O::paint(O::Arrow{O::ArrowFrom::upperRight, kGreen, 100});
    const QImage mirrored = lowerRight.mirrored(true, true);
    const QImage flipped = lowerRight.mirrored(false, true);
    long differenceBoth = 0, differenceVertical = 0;
    for (int y = 0; y < 124; ++y)
        for (int x = 0; x < 124; ++x) {
            differenceBoth += std::abs(pixelAt(mirrored, x, y).a - pixelAt(upperLeft, x, y).a);
            differenceVertical += std::abs(pixelAt(flipped, x, y).a - pixelAt(upperRight, x, y).a);
        }
    EXPECT_LT(differenceBoth, 124 * 124 * 2);
    EXPECT_LT(differenceVertical, 124 * 124 * 2);
    // The lower-right arrow's head is at the upper left: the tip region is painted, the
    // opposite corner's is not.
    auto opaqueIn = [](const QImage& image, int x0, int y0) {
        int count = 0;
        for (int y = y0; y < y0 + 30; ++y)
            for (int x = x0; x < x0 + 30; ++x) count += pixelAt(image, x, y).a > 128;
        return count;
    };
    EXPECT_GT(opaqueIn(lowerRight, 12, 12), 50);
    EXPECT_EQ(opaqueIn(lowerRight, 12, 82), 0);
}

TEST(OverlaySpritePainting, TitlesShrinkToTheirWidthAndLowerThirdsToTheirText) {
    const O::Title wide{"A rather long title for a narrow card", "", 60, BrandFont::system, 300};
    const QImage title = O::paint(wide);
    EXPECT_LE(title.width(), 300 + static_cast<int>(std::ceil(2 * 0.6 * 60)) + 1);
    // Without a subtitle the bitmap is one line and the padding tall.
    const QImage one = O::paint(O::Title{"Hi", "", 60, BrandFont::system, 1000});
    const QImage two = O::paint(O::Title{"Hi", "there", 60, BrandFont::system, 1000});
    EXPECT_GT(two.height() - one.height(), static_cast<int>(0.35 * 60));

    const double P = 30;
    const QImage empty = O::paint(O::LowerThird{"", "", kGreen, 30, BrandFont::system});
    EXPECT_EQ(empty.width(), static_cast<int>(std::ceil(1.72 * P + 1.2 * P)));
    EXPECT_EQ(empty.height(), static_cast<int>(std::ceil(P + 1.2 * P)));
    const QImage nameOnly = O::paint(O::LowerThird{"Ada", "", kGreen, 30, BrandFont::system});
    const QImage both = O::paint(O::LowerThird{"Ada", "Engineer", kGreen, 30, BrandFont::system});
    EXPECT_GT(both.height(), nameOnly.height() + static_cast<int>(0.18 * P));
    // The accent bar in the brand colour at the plate's left.
    EXPECT_TRUE(testing::near(pixelAt(nameOnly, static_cast<int>(0.6 * P + 0.56 * P), nameOnly.height() / 2),
                              {61, 219, 150, 255}, 3));
}

}  // namespace
}  // namespace qm
