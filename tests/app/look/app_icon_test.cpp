#include "app/look/app_icon.hpp"

#include <gtest/gtest.h>

#include "app/look/theme.hpp"

namespace qm {
namespace {

// The icon is the top bar's logo at every size a desktop asks for: clear corners, the accent
// square, and the record dot in its middle.
TEST(AppIcon, TheLogoAtEverySizeDesktopsAskFor) {
    const QList<QSize> sizes = applicationIcon().availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;

    const QImage image = applicationIconImage(64);
    ASSERT_EQ(image.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the corners stay clear";
    EXPECT_EQ(qAlpha(image.pixel(63, 63)), 0);
    EXPECT_EQ(image.pixelColor(32, 32), Theme::onAccent) << "the record dot";
    const QColor nearStart = image.pixelColor(14, 14);
    EXPECT_NEAR(nearStart.green(), Theme::accentGradientStart.green(), 24) << "the accent square";
    EXPECT_EQ(nearStart.alpha(), 255);
}

}  // namespace
}  // namespace qm
