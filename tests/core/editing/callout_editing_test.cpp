#include <gtest/gtest.h>

#include "core/model/project.hpp"

#include "test_builders.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"

namespace qm {
namespace {

Project project(double duration = 60, std::vector<Clip> clips = {}) {
    Project p("Callouts", duration);
    if (!clips.empty()) p.clips = std::move(clips);
    return p;
}

CalloutSegment callout(double start, double end, CalloutKind kind = CalloutKind::box, std::int64_t number = 1) {
    CalloutSegment c;
    c.start = start;
    c.end = end;
    c.kind = kind;
    c.number = number;
    return c;
}

const CalloutSegment* find(const Project& p, const Uuid& id) {
    for (const auto& c : p.callouts)
        if (c.id == id) return &c;
    return nullptr;
}

TEST(CalloutEditing, AddFindsAFreeSlotOrNone) {
    Project p = project();
    p.callouts = {callout(5, 10), callout(12, 20)};
    const auto between = p.addCalloutAtOutput(11, CalloutKind::box, {0.5, 0.5});
    ASSERT_TRUE(between);
    EXPECT_EQ(find(p, *between)->range(), (TimeRange{10, 12}));
    EXPECT_EQ(p.callouts[1].id, *between);  // kept sorted by start

    p.callouts = {callout(5, 10), callout(20, 25)};
    const auto roomy = p.addCalloutAtOutput(11, CalloutKind::arrow, {0.5, 0.5});
    ASSERT_TRUE(roomy);
    EXPECT_EQ(find(p, *roomy)->range(), (TimeRange{11, 14}));

    p.callouts = {callout(5, 10), callout(10.3, 20)};
    const Project before = p;
    EXPECT_FALSE(p.addCalloutAtOutput(7, CalloutKind::box, {0.5, 0.5}));   // inside a callout
    EXPECT_FALSE(p.addCalloutAtOutput(10.1, CalloutKind::box, {0.5, 0.5}));  // a 0.3 s gap
    EXPECT_EQ(p, before);
}

TEST(CalloutEditing, NewCalloutsAreNumberedAfterTheBadgesAndCentredOnThePoint) {
    Project p = project();
    p.callouts = {callout(0, 1, CalloutKind::badge, 1), callout(2, 3, CalloutKind::badge, 2),
                  callout(4, 5, CalloutKind::badge, 5), callout(6, 7, CalloutKind::box, 9)};
    const auto id = p.addCalloutAtOutput(20, CalloutKind::label, {0.3, 0.7});
    ASSERT_TRUE(id);
    const CalloutSegment& label = *find(p, *id);
    EXPECT_EQ(label.number, 6);
    EXPECT_EQ(label.text, "Click here");
    EXPECT_EQ(label.point, (Point2{0.3, 0.7}));
    EXPECT_DOUBLE_EQ(label.rect.x, 0.2);
    EXPECT_DOUBLE_EQ(label.rect.y, 0.64);
    EXPECT_EQ(label.rect.size(), (Size2{0.2, 0.12}));
    EXPECT_FALSE(label.color);
    EXPECT_TRUE(label.isEnabled);

    Project empty = project();
    const auto box = empty.addCalloutAtOutput(1, CalloutKind::box, {0.05, 0.02});
    EXPECT_EQ(find(empty, *box)->number, 1);
    EXPECT_EQ(find(empty, *box)->text, "Look here");
    EXPECT_LT(find(empty, *box)->rect.x, 0);  // not clamped to the frame
    EXPECT_EQ(find(empty, *empty.addCalloutAtOutput(10, CalloutKind::badge, {0.5, 0.5}))->text, "");
}

TEST(CalloutEditing, MoveResizeUpdateAndRemove) {
    Project p = project();
    p.callouts = {callout(1, 3), callout(6, 8)};
    const Uuid first = p.callouts[0].id;
    const Uuid second = p.callouts[1].id;

    p.moveCallout(second, 2);  // held after the first, keeping its 2 s
    EXPECT_EQ(find(p, second)->range(), (TimeRange{3, 5}));

    p.callouts = {callout(1, 3), callout(6, 8)};
    p.callouts[0].id = first;
    p.callouts[1].id = second;
    p.resizeCallout(second, Project::ClipEdge::end, 2);  // before its start: 0.4 s long
    EXPECT_DOUBLE_EQ(find(p, second)->end, 6.4);
    p.resizeCallout(second, Project::ClipEdge::start, 2);  // into the first: stops at its end
    EXPECT_DOUBLE_EQ(find(p, second)->start, 3);
    p.resizeCallout(first, Project::ClipEdge::end, 30);  // up to the next callout
    EXPECT_DOUBLE_EQ(find(p, first)->end, 3);

    p.updateCallout(first, [](CalloutSegment& c) { c.text = "Edited"; });
    EXPECT_EQ(find(p, first)->text, "Edited");
    bool called = false;
    const Project before = p;
    p.updateCallout(Uuid::random(), [&](CalloutSegment&) { called = true; });
    p.moveCallout(Uuid::random(), 0);
    p.resizeCallout(Uuid::random(), Project::ClipEdge::end, 0);
    p.removeCallout(Uuid::random());
    EXPECT_FALSE(called);
    EXPECT_EQ(p, before);

    p.removeCallout(first);
    ASSERT_EQ(p.callouts.size(), 1u);
    EXPECT_EQ(p.callouts[0].id, second);
}

ClickEvent click(double t, double x = 0.4, double y = 0.6, std::uint8_t button = 0) { return {t, x, y, button}; }

TEST(StepBadges, OneNumberedBadgePerUsableClick) {
    Project p = project();
    p.addStepBadges({click(3.0), click(1.3), click(1.0)}, {});
    ASSERT_EQ(p.callouts.size(), 2u);
    EXPECT_EQ(p.callouts[0].number, 1);
    EXPECT_DOUBLE_EQ(p.callouts[0].start, 0.75);
    EXPECT_DOUBLE_EQ(p.callouts[0].end, 2.75);
    EXPECT_EQ(p.callouts[1].number, 2);
    EXPECT_DOUBLE_EQ(p.callouts[1].start, 2.75);
    EXPECT_DOUBLE_EQ(p.callouts[1].end, 5.6);
    for (const auto& b : p.callouts) {
        EXPECT_EQ(b.kind, CalloutKind::badge);
        EXPECT_EQ(b.text, "");
        EXPECT_EQ(b.rect, Rect2(0.4, 0.4, 0.2, 0.12));
        EXPECT_EQ(b.point, (Point2{0.4, 0.6}));
        EXPECT_TRUE(b.isEnabled);
    }

    Project shortOne = project(4);
    shortOne.addStepBadges({click(1.0), click(3.0), click(0.1)}, {});
    ASSERT_EQ(shortOne.callouts.size(), 3u);
    EXPECT_EQ(shortOne.callouts[0].start, 0);  // a click at 0.1 s
    EXPECT_DOUBLE_EQ(shortOne.callouts.back().end, 4);

    // Close clicks: the end is raised to half a second, so the badges overlap a little.
    Project close = project();
    close.addStepBadges({click(1.0), click(1.7)}, {});
    EXPECT_DOUBLE_EQ(close.callouts[0].end, 1.5);
    EXPECT_DOUBLE_EQ(close.callouts[1].start, 1.45);
}

TEST(StepBadges, UnusableClicksTakeNoNumber) {
    Project p = project(60, {clip(0, 10), clip(20, 60)});
    p.addStepBadges({click(1, 0.5, 0.5, 1), click(2, 1.2, 0.5), click(3, 0.5, -0.01), click(15), click(25)}, {});
    ASSERT_EQ(p.callouts.size(), 1u);
    EXPECT_EQ(p.callouts[0].number, 1);
    EXPECT_DOUBLE_EQ(p.callouts[0].start, 24.75);
}

TEST(StepBadges, BadgesSitOnTheClickedElement) {
    const std::vector<ElementHit> near{{5.1, Rect2(0.2, 0.3, 0.1, 0.05), "AXButton", "Save"}};
    Project p = project();
    p.addStepBadges({click(5)}, near);
    EXPECT_EQ(p.callouts[0].point, (Point2{0.2, 0.3}));
    const std::vector<ElementHit> far{{5.2, Rect2(0.2, 0.3, 0.1, 0.05), "AXButton", "Save"}};
    p.addStepBadges({click(5)}, far);
    EXPECT_EQ(p.callouts[0].point, (Point2{0.4, 0.6}));
}

TEST(StepBadges, ReplaceOnlyBadges) {
    Project p = project();
    p.callouts = {callout(0, 2, CalloutKind::badge, 1), callout(3, 4, CalloutKind::label),
                  callout(5, 6, CalloutKind::badge, 2), callout(7, 8, CalloutKind::arrow)};
    const CalloutSegment label = p.callouts[1];
    const CalloutSegment arrow = p.callouts[3];
    p.addStepBadges({click(2, 0.5, 0.5, 2)}, {});
    EXPECT_EQ(p.callouts, (std::vector<CalloutSegment>{label, arrow}));
    p.addStepBadges({click(10)}, {});
    ASSERT_EQ(p.callouts.size(), 3u);
    EXPECT_EQ(p.callouts[2].kind, CalloutKind::badge);
    EXPECT_EQ(p.callouts[2].number, 1);
}

}  // namespace
}  // namespace qm
