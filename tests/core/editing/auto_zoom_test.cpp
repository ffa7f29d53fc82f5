#include "core/editing/auto_zoom.hpp"
#include "core/package/cursor_log.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qm {
namespace {

constexpr Size2 wide1440{1440, 900};

ClickEvent click(double t, double x = 0.5, double y = 0.5, std::uint8_t button = 0) { return {t, x, y, button}; }

struct Span {
    double start;
    double end;
    std::int64_t clicks;
};

void expectZooms(const std::vector<ZoomSegment>& zooms, const std::vector<Span>& expected, const char* what) {
    ASSERT_EQ(zooms.size(), expected.size()) << what;
    for (std::size_t i = 0; i < zooms.size(); ++i) {
        EXPECT_NEAR(zooms[i].start, expected[i].start, 1e-9) << what << " #" << i;
        EXPECT_NEAR(zooms[i].end, expected[i].end, 1e-9) << what << " #" << i;
        EXPECT_EQ(zooms[i].clickCount, expected[i].clicks) << what << " #" << i;
    }
}

TEST(AutoZoomEngine, ChooseLevelForSeveralWidths) {
    const struct {
        double width;
        double base;
        double level;
    } cases[] = {
        {1440, 2, 2.0},  {2560, 2, 2.8}, {3840, 2, 3.2}, {800, 2, 1.5},    {1920, 2, 2.4},
        {1440, 3, 3.0},  {3840, 3, 4.0}, {800, 1, 1.25}, {0, 7, 7},         {-5, 0.5, 0.5},
        {std::numeric_limits<double>::quiet_NaN(), 2.5, 2.5}, {std::numeric_limits<double>::infinity(), 2, 3.2},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(AutoZoomEngine::chooseLevel({c.width, 100}, c.base), c.level) << c.width << " @" << c.base;
}

TEST(AutoZoomEngine, GroupsBridgesAndPadsClicks) {
    const struct {
        const char* what;
        std::vector<ClickEvent> clicks;
        std::vector<Span> zooms;
    } cases[] = {
        {"one click", {click(10)}, {{9.1, 11.8, 1}}},
        {"one group", {click(10), click(12.5)}, {{9.1, 14.3, 2}}},
        {"two groups bridged", {click(13.5), click(10)}, {{9.1, 15.3, 2}}},
        {"two zooms", {click(10), click(20)}, {{9.1, 11.8, 1}, {19.1, 21.8, 1}}},
        {"double click collapses", {click(10, 0.5, 0.5), click(10.2, 0.51, 0.5)}, {{9.1, 11.8, 1}}},
        {"distant clicks stay two", {click(10, 0.5, 0.5), click(10.2, 0.55, 0.5)}, {{9.1, 12.0, 2}}},
        {"triple click keeps its first", {click(10), click(10.2, 0.5, 0.51), click(10.4, 0.5, 0.52)}, {{9.1, 12.2, 2}}},
        {"ignored clicks", {click(10, 0.5, 0.5, 1), click(11, 1.2), click(61), click(-1), click(12, std::numeric_limits<double>::quiet_NaN())}, {}},
        {"start clamped then lengthened", {click(0.1)}, {{0, 2.0, 1}}},
        {"start clamped", {click(0.3)}, {{0, 2.1, 1}}},
        {"lone click at the very end dropped", {click(59.9)}, {}},
        {"lone click near the end kept", {click(59.7)}, {{58.8, 60, 1}}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) expectZooms(AutoZoomEngine::generate(c.clicks, 60, wide1440), c.zooms, c.what);
}

TEST(AutoZoomEngine, LongGroupSplitsAtTheEarlierOfTheTwoMiddleGaps) {
    std::vector<ClickEvent> clicks;
    for (int i = 0; i <= 20; ++i) clicks.push_back(click(2.0 * i));
    const auto zooms = AutoZoomEngine::generate(clicks, 60, wide1440);
    expectZooms(zooms, {{0, 19.8, 10}, {19.8, 41.8, 11}}, "21 clicks");
}

TEST(AutoZoomEngine, SegmentsCarryThePlannedValues) {
    AutoZoomParameters p;
    p.includeRightClick = true;
    p.baseLevel = 3;
    const auto zooms = AutoZoomEngine::generate({click(10, 0.5, 0.5, 1), click(30)}, 60, {2560, 1440}, p);
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_NE(zooms[0].id, zooms[1].id);
    for (const ZoomSegment& z : zooms) {
        EXPECT_EQ(z.mode, ZoomSegment::Mode::automatic);
        EXPECT_EQ(z.style, ZoomSegment::Style::classic);
        EXPECT_EQ(z.origin, ZoomSegment::Origin::clicks);
        EXPECT_DOUBLE_EQ(z.level, 4.0);  // 3 × 1.41 = 4.2, held at 4
        EXPECT_EQ(z.focus, Point2::center);
        EXPECT_EQ(z.lensSize, 0.17);
        EXPECT_TRUE(z.isEnabled);
        EXPECT_FALSE(z.instant || z.isUserEdited || z.note || z.elementRect);
    }
    // Without a usable width the base level is taken as it is, unbounded.
    p.baseLevel = 9;
    EXPECT_EQ(AutoZoomEngine::generate({click(10)}, 60, {0, 0}, p)[0].level, 9);
}

}  // namespace
}  // namespace qm
