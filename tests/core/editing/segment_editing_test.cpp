#include <gtest/gtest.h>

#include "core/model/project.hpp"

#include "test_builders.hpp"
#include "core/editing/auto_zoom.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/package/cursor_log.hpp"

namespace qm {
namespace {

Project oneClip(std::vector<ZoomSegment> zooms = {}) {
    Project p("Segments", 10);
    p.zooms = std::move(zooms);
    return p;
}

Project withGap(std::vector<ZoomSegment> zooms = {}) {
    Project p("Segments", 30);
    p.clips = {clip(0, 10), clip(20, 30)};
    p.zooms = std::move(zooms);
    return p;
}

TEST(SegmentEditing, AddZoomShiftsBackNearTheEnd) {
    Project p = oneClip();
    p.look.defaultZoomLevel = 2.5;
    const auto id = p.addZoomAtOutput(9, {}, ZoomStyle::lens);
    ASSERT_TRUE(id);
    ASSERT_EQ(p.zooms.size(), 1u);
    const ZoomSegment& z = p.zooms[0];
    EXPECT_EQ(z.id, *id);
    EXPECT_EQ(z.range(), (TimeRange{7, 10}));
    EXPECT_EQ(z.mode, ZoomMode::manual);
    EXPECT_EQ(z.style, ZoomStyle::lens);
    EXPECT_EQ(z.origin, ZoomOrigin::manual);
    EXPECT_EQ(z.level, 2.5);
    EXPECT_TRUE(z.isUserEdited);
    EXPECT_EQ(z.clickCount, 0);
}

TEST(SegmentEditing, AddZoomCountsTheClicksInside) {
    Project p = oneClip();
    const std::vector<ClickEvent> clicks{{2.5, 0.2, 0.2, 0}, {6, 0.4, 0.4, 0}, {5, 0.1, 0.1, 1}};
    ASSERT_TRUE(p.addZoomAtOutput(2, clicks, ZoomStyle::classic));
    EXPECT_EQ(p.zooms[0].range(), (TimeRange{2, 5}));  // the click at 5 lies on the open end
    EXPECT_EQ(p.zooms[0].clickCount, 1);
    EXPECT_EQ(p.zooms[0].mode, ZoomMode::automatic);
}

TEST(SegmentEditing, AddZoomOnlyIntoFreeTime) {
    const struct {
        std::vector<ZoomSegment> existing;
        double at;
        std::optional<TimeRange> result;
    } cases[] = {
        {{zoom(2, 5)}, 3, std::nullopt},
        {{zoom(2, 5)}, 5, TimeRange{5, 8}},
        {{zoom(2, 5), zoom(5.2, 9)}, 5.1, std::nullopt},
        {{zoom(2, 5), zoom(5.5, 9)}, 5, TimeRange{5, 5.5}},
        {{zoom(5.5, 9), zoom(2, 5)}, 1, TimeRange{0, 2}},
    };
    for (const auto& c : cases) {
        Project p = oneClip(c.existing);
        const auto id = p.addZoomAtOutput(c.at, {}, ZoomStyle::classic);
        EXPECT_EQ(id.has_value(), c.result.has_value()) << c.at;
        if (!id || !c.result) {
            EXPECT_EQ(p.zooms.size(), c.existing.size());
            continue;
        }
        const auto it = std::find_if(p.zooms.begin(), p.zooms.end(), [&](const ZoomSegment& z) { return z.id == *id; });
        ASSERT_NE(it, p.zooms.end());
        EXPECT_EQ(it->range(), *c.result) << c.at;
        EXPECT_TRUE(std::is_sorted(p.zooms.begin(), p.zooms.end(),
                                   [](const ZoomSegment& a, const ZoomSegment& b) { return a.start < b.start; }));
    }
    Project empty = oneClip();
    empty.clips.clear();
    EXPECT_FALSE(empty.addZoomAtOutput(1, {}, ZoomStyle::classic));
}

TEST(SegmentEditing, MovingAZoomAcrossACutKeepsItsOutputLength) {
    Project p = withGap({zoom(8, 22)});  // output span [8, 12]
    const Uuid id = p.zooms[0].id;
    p.moveZoom(id, 15);
    EXPECT_EQ(p.zooms[0].range(), (TimeRange{25, 29}));
    EXPECT_TRUE(p.zooms[0].isUserEdited);
    p.moveZoom(id, 0);
    EXPECT_EQ(p.zooms[0].range(), (TimeRange{0, 4}));
    p.moveZoom(id, 99);
    EXPECT_EQ(p.zooms[0].range(), (TimeRange{26, 30}));
    EXPECT_EQ(p.zooms[0].id, id);
}

TEST(SegmentEditing, MovingAndResizingStopsAtTheNeighbours) {
    Project p = oneClip({zoom(1, 3), zoom(6, 8)});
    const Uuid b = p.zooms[1].id;
    p.moveZoom(b, 2);
    EXPECT_EQ(p.zooms[1].range(), (TimeRange{3, 5}));

    Project r = oneClip({zoom(1, 3), zoom(6, 8)});
    r.resizeZoom(r.zooms[1].id, Project::ClipEdge::start, 0);
    EXPECT_EQ(r.zooms[1].range(), (TimeRange{3, 8}));
    r.resizeZoom(r.zooms[1].id, Project::ClipEdge::end, 3.1);
    EXPECT_EQ(r.zooms[1].range(), (TimeRange{3, 3.3}));
    r.resizeZoom(r.zooms[1].id, Project::ClipEdge::end, 50);
    EXPECT_EQ(r.zooms[1].range(), (TimeRange{3, 10}));
    EXPECT_TRUE(r.zooms[1].isUserEdited);
    EXPECT_FALSE(r.zooms[0].isUserEdited);

    Project e = oneClip({zoom(1, 3), zoom(6, 8)});
    e.resizeZoom(e.zooms[1].id, Project::ClipEdge::end, 6.1);
    EXPECT_EQ(e.zooms[1].end, 6.3);
}

TEST(SegmentEditing, ResizeWorksInOutputTimeAcrossSpeeds) {
    Project p("Segments", 20);
    p.clips = {clip(0, 10), clip(10, 20, 2)};  // output 0...10, then 10...15
    p.zooms = {zoom(2, 4)};
    p.resizeZoom(p.zooms[0].id, Project::ClipEdge::end, 12);
    EXPECT_EQ(p.zooms[0].range(), (TimeRange{2, 14}));
}

TEST(SegmentEditing, AZoomInsideARemovedGapBlocksNothingAndDoesNotMove) {
    Project p = withGap({zoom(12, 18)});
    const Uuid hidden = p.zooms[0].id;
    p.moveZoom(hidden, 3);
    p.resizeZoom(hidden, Project::ClipEdge::end, 15);
    EXPECT_EQ(p.zooms[0].range(), (TimeRange{12, 18}));
    EXPECT_TRUE(p.zooms[0].isUserEdited);
    EXPECT_TRUE(p.addZoomAtOutput(10, {}, ZoomStyle::classic));
    p.removeZoom(hidden);
    ASSERT_EQ(p.zooms.size(), 1u);
    EXPECT_NE(p.zooms[0].id, hidden);
}

TEST(SegmentEditing, UpdateZoomClampsTheLevelAndMarksItEdited) {
    Project p = oneClip({zoom(1, 3)});
    p.updateZoom(p.zooms[0].id, [](ZoomSegment& z) { z.level = 9; });
    EXPECT_EQ(p.zooms[0].level, 6);
    EXPECT_TRUE(p.zooms[0].isUserEdited);
    bool ran = false;
    p.updateZoom(Uuid::random(), [&ran](ZoomSegment&) { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(SegmentEditing, RemoveTakesEverySegmentWithTheId) {
    Project p = oneClip({zoom(1, 3), zoom(4, 5)});
    p.zooms[1].id = p.zooms[0].id;
    p.removeZoom(p.zooms[0].id);
    EXPECT_TRUE(p.zooms.empty());
}

TEST(SegmentEditing, LayoutsAndMasks) {
    Project p = oneClip();
    const auto layout = p.addLayoutAtOutput(8);
    ASSERT_TRUE(layout);
    EXPECT_EQ(p.layouts[0].range(), (TimeRange{6, 10}));
    EXPECT_EQ(p.layouts[0].layout, CameraLayout::fullscreen);
    EXPECT_EQ(p.layouts[0].splitCameraFraction, 0.35);
    EXPECT_FALSE(p.addLayoutAtOutput(7));
    p.resizeLayout(*layout, Project::ClipEdge::start, 9.9);
    EXPECT_EQ(p.layouts[0].range(), (TimeRange{9.5, 10}));
    p.updateLayout(*layout, [](LayoutSegment& l) { l.layout = CameraLayout::split; });
    EXPECT_EQ(p.layouts[0].layout, CameraLayout::split);
    p.moveLayout(*layout, 0);
    EXPECT_EQ(p.layouts[0].range(), (TimeRange{0, 0.5}));
    p.removeLayout(*layout);
    EXPECT_TRUE(p.layouts.empty());

    const auto mask = p.addMaskAtOutput(1, MaskKind::highlight);
    ASSERT_TRUE(mask);
    const MaskSegment& m = p.masks[0];
    EXPECT_EQ(m.range(), (TimeRange{1, 4}));
    EXPECT_EQ(m.kind, MaskKind::highlight);
    EXPECT_EQ(m.rect, (Rect2{0.35, 0.35, 0.3, 0.15}));
    EXPECT_EQ(m.opacity, 0.65);
    p.resizeMask(*mask, Project::ClipEdge::end, 1.1);
    EXPECT_EQ(p.masks[0].range(), (TimeRange{1, 1.3}));
    p.moveMask(*mask, 5);
    EXPECT_EQ(p.masks[0].range(), (TimeRange{5, 5.3}));
    p.updateMask(*mask, [](MaskSegment& s) { s.opacity = 0.2; });
    EXPECT_EQ(p.masks[0].opacity, 0.2);
    p.removeMask(*mask);
    EXPECT_TRUE(p.masks.empty());
}

TEST(SegmentEditing, BoundsIgnoreOverlappingSegmentsAndBadIndices) {
    const Project p = oneClip({zoom(1, 3), zoom(2, 6), zoom(7, 8)});
    const TimelineMapper m = TimelineMapper(p.clips);
    EXPECT_EQ(Project::segmentBounds(p.zooms, 1, m), (std::pair<double, double>{0, 7}));
    EXPECT_EQ(Project::segmentBounds(p.zooms, 0, m), (std::pair<double, double>{0, 7}));
    EXPECT_EQ(Project::segmentBounds(p.zooms, 2, m), (std::pair<double, double>{6, 10}));
    EXPECT_EQ(Project::segmentBounds(p.zooms, 9, m), (std::pair<double, double>{0, 10}));
}

TEST(SegmentEditing, CalloutsUseTheSameTrackOperations) {
    Project p = oneClip();
    CalloutSegment a;
    a.start = 1;
    a.end = 2;
    CalloutSegment b;
    b.start = 5;
    b.end = 6;
    p.callouts = {a, b};
    const TimelineMapper m = TimelineMapper(p.clips);
    EXPECT_EQ(Project::placement(p.callouts, 3, 4, 0.5, m), (TimeRange{2, 5}));  // fills the gap
    const auto movedCallouts = Project::moved(p.callouts, b.id, 0, m);
    EXPECT_EQ(movedCallouts[1].range(), (TimeRange{2, 3}));
}

TEST(SegmentEditing, RegenerateZoomsKeepsTheUsersZooms) {
    ZoomSegment manual = zoom(4, 6);
    manual.mode = ZoomMode::manual;
    ZoomSegment planned = zoom(30, 35);
    ZoomSegment edited = zoom(40, 45);
    edited.isUserEdited = true;
    const Size2 size{1440, 900};
    const AutoZoomParameters defaults;

    Project p("Segments", 60);
    p.zooms = {manual, planned, edited};
    p.look.defaultZoomLevel = 2.5;
    // A click at 5.9 s and one at 7.2 s plan [5, 9]; cut back behind the manual zoom: [6, 9].
    p.regenerateZooms({{5.9, 0.5, 0.5, 0}, {7.2, 0.6, 0.5, 0}}, size, defaults);
    ASSERT_EQ(p.zooms.size(), 3u);
    EXPECT_EQ(p.zooms[0], manual);
    EXPECT_EQ(p.zooms[1].range(), (TimeRange{6, 9}));
    EXPECT_EQ(p.zooms[1].level, 2.5);
    EXPECT_EQ(p.zooms[1].origin, ZoomOrigin::clicks);
    EXPECT_EQ(p.zooms[2], edited);

    // A click at 3.9 s plans [3, 5.7], which is cut to [3, 4] and then too short to keep.
    Project q("Segments", 60);
    q.zooms = {manual, planned};
    q.regenerateZooms({{3.9, 0.5, 0.5, 0}}, size, defaults);
    EXPECT_EQ(q.zooms, (std::vector<ZoomSegment>{manual}));
}

}  // namespace
}  // namespace qm
