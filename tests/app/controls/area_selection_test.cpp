// The overlay's area geometry on two faked screens: a 1512 x 982 screen at scale 2 and a
// 1920 x 1080 screen at scale 1.
#include <gtest/gtest.h>

#include "app/controls/area_selection.hpp"

namespace qm {
namespace {

const Size2 kRetina{1512, 982};
const Size2 kPlain{1920, 1080};

Rect2 dragged(AreaSelection& s, Point2 from, Point2 to) {
    s.mouseDown(from);
    s.mouseDragged(to);
    s.mouseUp();
    return s.area().value_or(Rect2{-1, -1, -1, -1});
}

TEST(AreaSelection, DragSnapsToEvenPixelsAndReportsTheTargetRectangle) {
    AreaSelection retina(kRetina, 2);
    // 64.3 points are 128.6 pixels: 129 rounded, one dropped to stay even, 64 points.
    EXPECT_EQ(dragged(retina, {100, 100}, {164.3, 180}), (Rect2{100, 100, 64, 80}));
    EXPECT_EQ(rectText(*retina.area()), "{{100, 100}, {64, 80}}");
    // From the screen's top-left corner, y down: 982 - 180 = 802.
    EXPECT_EQ(retina.targetRect(), (Rect2{100, 802, 64, 80}));
    EXPECT_EQ(displaySubtitle("Built-in", kRetina, 2), "Built-in \u00b7 3024 \u00d7 1964");

    AreaSelection plain(kPlain, 1);
    // At scale 1 an odd pixel count loses one: 201 -> 200; the origin rounds half away.
    EXPECT_EQ(dragged(plain, {10.5, 20}, {211.5, 120}), (Rect2{11, 20, 200, 100}));
    EXPECT_EQ(plain.targetRect(), (Rect2{11, 960, 200, 100}));
    EXPECT_EQ(displaySubtitle("HDMI-1", kPlain, 1), "HDMI-1 \u00b7 1920 \u00d7 1080");
}

TEST(AreaSelection, SmallDragsAndPlainClicksLeaveNoArea) {
    AreaSelection s(kPlain, 1);
    EXPECT_FALSE(dragged(s, {100, 100}, {150, 300}).width > 0) << "50 x 200 is dropped on release";
    s.setArea(Rect2{100, 100, 300, 200});
    s.mouseDown({900, 900});  // outside: the area goes at once
    EXPECT_FALSE(s.area());
    s.mouseUp();
    EXPECT_FALSE(s.area());
    s.setArea(Rect2{100, 100, 300, 200});
    s.mouseDown({200, 200});  // inside, without moving: it stays
    s.mouseUp();
    EXPECT_EQ(s.area(), (Rect2{100, 100, 300, 200}));
}

TEST(AreaSelection, CreatingIsClippedToTheScreen) {
    AreaSelection s(kPlain, 1);
    EXPECT_EQ(dragged(s, {1800, 1000}, {2500, 1500}), (Rect2{1800, 1000, 120, 80}));
}

TEST(AreaSelection, MovingKeepsTheSizeAndStopsAtTheEdges) {
    struct Case {
        Point2 to;
        Rect2 expected;
    };
    for (const Case& c : {Case{{250, 250}, {150, 150, 300, 200}}, Case{{-500, 200}, {0, 100, 300, 200}},
                          Case{{5000, 5000}, {1620, 880, 300, 200}}}) {
        AreaSelection s(kPlain, 1);
        s.setArea(Rect2{100, 100, 300, 200});
        s.mouseDown({200, 200});
        EXPECT_EQ(s.gesture(), AreaSelection::Gesture::moving);
        s.mouseDragged(c.to);
        EXPECT_EQ(s.area(), c.expected) << c.to.x << "," << c.to.y;
    }
}

TEST(AreaSelection, HandlesResizeTheirEdgesAndKeepTheMinimumSide) {
    // The middle-right handle sits at (maxX, midY) = (400, 200).
    struct Case {
        Point2 start;
        Point2 to;
        Rect2 expected;
    };
    for (const Case& c : {Case{{400, 200}, {120, 200}, {100, 100, 64, 200}},       // stops 64 right of the left edge
                          Case{{400, 200}, {2500, 200}, {100, 100, 1820, 200}},    // clipped at the right edge
                          Case{{100, 300}, {50, 350}, {50, 100, 350, 250}},        // top left, y up
                          Case{{250, 100}, {250, 290}, {100, 236, 300, 64}}}) {    // bottom middle
        AreaSelection s(kPlain, 1);
        s.setArea(Rect2{100, 100, 300, 200});
        s.mouseDown(c.start);
        ASSERT_EQ(s.gesture(), AreaSelection::Gesture::resizing);
        s.mouseDragged(c.to);
        EXPECT_EQ(s.area(), c.expected) << c.to.x << "," << c.to.y;
    }
}

TEST(AreaSelection, SizeFieldsResizeFromTheOrigin) {
    struct Case {
        int width;
        int height;
        Rect2 expected;
    };
    for (const Case& c : {Case{20, 150, {100, 100, 64, 150}}, Case{0, 0, {100, 100, 64, 64}},
                          Case{5000, 301, {100, 100, 1820, 300}}}) {
        AreaSelection s(kPlain, 1);
        s.setArea(Rect2{100, 100, 300, 200});
        s.applySize(c.width, c.height);
        EXPECT_EQ(s.area(), c.expected) << c.width << " x " << c.height;
    }
}

TEST(AreaSelection, SizeBarSitsUnderTheAreaOrInsideItNearTheBottom) {
    const Size2 bar{260, 44};
    AreaSelection s(kPlain, 1);
    s.setArea(Rect2{400, 300, 400, 200});
    EXPECT_EQ(s.controlsFrame(bar), (Rect2{470, 244, 260, 44}));
    s.setArea(Rect2{400, 40, 400, 200});  // too near the bottom: inside, 10 above its edge
    EXPECT_EQ(s.controlsFrame(bar), (Rect2{470, 50, 260, 44}));
    s.setArea(Rect2{0, 300, 100, 100});  // far left: 10 from the screen's edge
    EXPECT_EQ(s.controlsFrame(bar)->x, 10);
    s.setArea(Rect2{1850, 300, 70, 100});  // far right
    EXPECT_EQ(s.controlsFrame(bar)->x, 1920 - 260 - 10);
}

TEST(AreaSelection, SavedAreasAreRestoredOnlyWhenTheyStillFit) {
    AreaSelection s(kRetina, 2);
    EXPECT_EQ(s.validSavedArea("{{100, 100}, {64, 80}}"), (Rect2{100, 100, 64, 80}));
    EXPECT_EQ(s.validSavedArea("{{0.5, 1}, {1511.5, 981}}"), (Rect2{0.5, 1, 1511.5, 981}));
    for (const char* text : {"{{100, 100}, {63, 80}}", "{{1000, 100}, {600, 80}}", "{{-1, 0}, {100, 100}}",
                             "garbage", "{{1, 2}, {3}}", "{{nan, 0}, {100, 100}}", ""})
        EXPECT_FALSE(s.validSavedArea(std::string(text))) << text;
    EXPECT_FALSE(s.validSavedArea(std::nullopt));
}

TEST(AreaSelection, WidgetAndViewSpacesConvertBothWays) {
    for (const double height : {982.0, 1080.0}) {
        const Rect2 view{100, 100, 64, 80};
        const Rect2 widget = widgetRectFromView(view, height);
        EXPECT_EQ(widget, (Rect2{100, height - 180, 64, 80}));
        EXPECT_EQ(viewRectFromWidget(widget, height), view);
        EXPECT_EQ(viewPointFromWidget({5, 0}, height), (Point2{5, height}));
        EXPECT_EQ(widgetPointFromView(viewPointFromWidget({7, 9}, height), height), (Point2{7, 9}));
    }
}

TEST(AreaSelection, HandlesAreTwelvePointSquaresInTheirOrder) {
    const auto h = AreaSelection::handleRects({100, 100, 200, 100});
    EXPECT_EQ(h[0], (Rect2{94, 94, 12, 12}));   // bottom left
    EXPECT_EQ(h[4], (Rect2{294, 144, 12, 12}));  // middle right
    EXPECT_EQ(h[7], (Rect2{294, 194, 12, 12}));  // top right
    EXPECT_EQ(sizeBadgeText({64.9, 80.2}), "64 \u00d7 80");
}

}  // namespace
}  // namespace qm
