#include "core/model/geometry.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qm {
namespace {

TEST(Geometry, AspectFitAndCoverCentreTheResult) {
    const Rect2 wide{0, 0, 16, 9};
    EXPECT_EQ(wide.aspectFit(1), Rect2(3.5, 0, 9, 9));
    EXPECT_EQ(wide.aspectCover(1), Rect2(0, -3.5, 16, 16));
    const Rect2 flat{1, 2, 5, 0};
    EXPECT_EQ(flat.aspectFit(1), flat);
    EXPECT_EQ(flat.aspectCover(1), flat);
    // An exact tie keeps the receiver.
    EXPECT_EQ(Rect2(0, 0, 4, 2).aspectFit(2), Rect2(0, 0, 4, 2));
}

TEST(Geometry, EdgesAreClosedForRectsAndHalfOpenForTimes) {
    EXPECT_TRUE(Rect2::unit.contains({1, 1}));
    EXPECT_FALSE(Rect2(0, 0, 1, 1).intersects(Rect2(1, 0, 1, 1)));
    EXPECT_EQ(Rect2::unit.insetBy(0.6, 0), Rect2(0.6, 0, 0, 1));
    EXPECT_TRUE((TimeRange{1, 2}.contains(1)));
    EXPECT_FALSE((TimeRange{1, 2}.contains(2)));
    EXPECT_FALSE((TimeRange{0, 1}.overlaps(TimeRange{1, 2})));
    EXPECT_EQ((Size2{16, 0}.aspect()), 1);
    EXPECT_EQ(Size2::zero.aspect(), 1);
}

TEST(Geometry, NumericHelpers) {
    EXPECT_EQ(clamp(5, 0, 3), 3);
    EXPECT_EQ(clamp(1, 3, 0), 0);
    EXPECT_EQ(smoothstep(-1), 0);
    EXPECT_EQ(smoothstep(0.5), 0.5);
    EXPECT_EQ(smoothstep(2), 1);
    EXPECT_EQ(smootherstep(0.5), 0.5);
    const struct {
        double in;
        std::int64_t out;
    } cases[] = {{2.9, 2}, {3.7, 2}, {5, 4}, {1080.5, 1080}, {-7, 2},
                 {std::numeric_limits<double>::quiet_NaN(), 2}, {1e300, 2}, {-1e300, 2}};
    for (const auto& c : cases) EXPECT_EQ(evenFloor(c.in), c.out) << c.in;
}

TEST(Geometry, HexColoursParseAndFormat) {
    auto orange = RGBA::fromHex(" #ff8000\n");
    ASSERT_TRUE(orange);
    EXPECT_EQ(*orange, RGBA(1, 128.0 / 255, 0, 1));
    auto translucent = RGBA::fromHex("FF800080");
    ASSERT_TRUE(translucent);
    EXPECT_EQ(translucent->a, 128.0 / 255);
    EXPECT_FALSE(RGBA::fromHex("#FFF"));
    EXPECT_FALSE(RGBA::fromHex("##FF8000"));
    EXPECT_FALSE(RGBA::fromHex("#GG8000"));
    EXPECT_EQ(RGBA(1, 0.5, 0, 0.2).hexString(), "#FF8000");
    EXPECT_EQ(RGBA(1e300, -5, std::numeric_limits<double>::quiet_NaN(), 1).hexString(), "#FF0000");
}

TEST(Geometry, JsonRequiresEveryMember) {
    const Rect2 r{0.1, 0.2, 0.3, 0.4};
    EXPECT_EQ(decodeJson<Rect2>(encodeJson(r)), r);
    EXPECT_THROW(decodeJson<Rect2>(Json{{"x", 0}, {"y", 0}, {"width", 1}}), DecodeError);
    EXPECT_THROW(decodeJson<Point2>(Json{{"x", 0}, {"y", "1"}}), DecodeError);
    EXPECT_THROW(decodeJson<RGBA>(Json::array()), DecodeError);
}

}  // namespace
}  // namespace qm
