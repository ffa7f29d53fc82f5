#include "core/editing/element_zoom.hpp"

#include <gtest/gtest.h>

#include "test_builders.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"

namespace qm {
namespace {

using namespace ElementAwareZoom;

ElementHit hit(double t, Rect2 rect) { return {t, rect, "AXButton", std::nullopt}; }

TEST(ElementAwareZoom, FocusRectIsTheUnionUnlessItIsTooLarge) {
    EXPECT_FALSE(focusRect({}));
    const Rect2 a{0.1, 0.1, 0.1, 0.05};
    EXPECT_EQ(focusRect({hit(1, a)}), a);
    EXPECT_EQ(focusRect({hit(1, a), hit(2, {0.8, 0.8, 0.1, 0.1})}), a);
    const auto both = focusRect({hit(1, a), hit(2, {0.22, 0.12, 0.1, 0.05})});
    ASSERT_TRUE(both);
    EXPECT_DOUBLE_EQ(both->x, 0.1);
    EXPECT_DOUBLE_EQ(both->y, 0.1);
    EXPECT_DOUBLE_EQ(both->maxX(), 0.32);
    EXPECT_DOUBLE_EQ(both->maxY(), 0.17);
}

TEST(ElementAwareZoom, LevelFitsTheElementWithinItsBounds) {
    const struct {
        Rect2 rect;
        double base;
        double level;
    } cases[] = {
        {{0, 0, 0.2, 0.1}, 2, 2.8}, {{0, 0, 0.5, 0.1}, 2, 1.3},     {{0, 0, 0.001, 0.001}, 3, 3.5},
        {{0, 0, 0.2, 0.1}, 0.5, 0.8}, {{0, 0, 0.9, 0.9}, 0.5, 0.8}, {{0, 0, 0.1, 0.3}, 2, 1.9},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(levelFor(c.rect, c.base), c.level) << c.rect.width << " @" << c.base;
}

TEST(ElementAwareZoom, FramesAutomaticZoomsFromTheirFirstThreePrimaryClicks) {
    const std::vector<ElementHit> hits{hit(1.0, {0.10, 0.10, 0.05, 0.05}), hit(2.0, {0.20, 0.10, 0.05, 0.05}),
                                       hit(3.0, {0.30, 0.10, 0.05, 0.05}), hit(4.0, {0.40, 0.10, 0.05, 0.05}),
                                       hit(5.0, {0.50, 0.10, 0.05, 0.05}), hit(8.0, {0.7, 0.7, 0.1, 0.1})};
    const std::vector<ClickEvent> clicks{{1.05, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0},
                                         {5, 0, 0, 0},    {8, 0, 0, 1}, {10, 0, 0, 0}};
    std::vector<ZoomSegment> zooms{zoom(0, 6), zoom(7, 10), zoom(10, 12)};
    EXPECT_EQ(frameZooms(zooms, 2, hits, clicks), 1);
    ASSERT_TRUE(zooms[0].elementRect);
    EXPECT_DOUBLE_EQ(zooms[0].elementRect->x, 0.1);
    EXPECT_DOUBLE_EQ(zooms[0].elementRect->maxX(), 0.35);  // hits 1 to 3 only
    EXPECT_DOUBLE_EQ(zooms[0].level, levelFor(*zooms[0].elementRect, 2));
    EXPECT_FALSE(zooms[1].elementRect);  // its only click is a right click
    EXPECT_FALSE(zooms[2].elementRect);  // no element near 10 s
    EXPECT_EQ(zooms[1].level, 2);

    // Framing again changes nothing.
    const auto once = zooms;
    frameZooms(zooms, 2, hits, clicks);
    EXPECT_EQ(zooms, once);
}

TEST(ElementAwareZoom, ManualEditedAndLensZoomsFollowTheirRules) {
    const std::vector<ElementHit> hits{hit(1, {0.1, 0.1, 0.2, 0.1})};
    const std::vector<ClickEvent> clicks{{1, 0, 0, 0}};
    std::vector<ZoomSegment> zooms{zoom(0, 2), zoom(0, 2), zoom(0, 2), zoom(0, 1)};
    zooms[0].mode = ZoomSegment::Mode::manual;
    zooms[1].isUserEdited = true;
    zooms[2].style = ZoomSegment::Style::lens;
    zooms[2].level = 5;
    EXPECT_EQ(frameZooms(zooms, 2, hits, clicks), 1);  // a click at a zoom's end is outside it
    EXPECT_FALSE(zooms[0].elementRect);
    EXPECT_FALSE(zooms[1].elementRect);
    EXPECT_EQ(zooms[2].elementRect, hits[0].rect);
    EXPECT_EQ(zooms[2].level, 5);
    EXPECT_FALSE(zooms[3].elementRect);

    std::vector<ZoomSegment> none;
    EXPECT_EQ(frameZooms(none, 2, hits, clicks), 0);
    EXPECT_EQ(frameZooms(zooms, 2, {}, clicks), 0);
}

}  // namespace
}  // namespace qm
