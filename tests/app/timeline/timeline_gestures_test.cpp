// What the timeline finds under the pointer and what presses, drags, the wheel and pinches
// do to the document, on the sample edit of timeline_fixture.hpp (t at x = 124 + 100 t).
#include <gtest/gtest.h>

#include "timeline_fixture.hpp"

namespace qm {
namespace {

using namespace qm::testing;
using Kind = TimelineController::Drag::Kind;

ZoomSegment zoomAt(double start, double end) {
    ZoomSegment z;
    z.start = start;
    z.end = end;
    z.mode = ZoomMode::manual;
    return z;
}

TEST(TimelineHitTesting, ClipsSegmentsAndSlack) {
    TimelineRig t;
    auto& tl = *t.timeline;
    EXPECT_EQ(tl.clipIndex({300, 80}), 0u);
    EXPECT_EQ(tl.clipIndex({700, 80}), 1u);
    EXPECT_EQ(tl.clipIndex({118, 80}), std::nullopt);   // the inset left of time 0
    EXPECT_EQ(tl.clipIndex({1130, 80}), std::nullopt);  // after the last clip
    EXPECT_EQ(tl.clipIndex({300, 120}), std::nullopt);  // the zoom row
    EXPECT_EQ(tl.clipIndex({1124, 80}), 1u);            // exactly the end asks the mapper

    // The zoom spans x 224...424: 2 points of slack either side, not 3.
    EXPECT_TRUE(tl.segmentHit(SegmentKind::zoom, 222));
    EXPECT_TRUE(tl.segmentHit(SegmentKind::zoom, 426));
    EXPECT_FALSE(tl.segmentHit(SegmentKind::zoom, 221));
    EXPECT_FALSE(tl.segmentHit(SegmentKind::zoom, 427));
    EXPECT_FALSE(tl.segmentHit(SegmentKind::mask, 300));

    ASSERT_TRUE(tl.rowKind({300, 130}));
    EXPECT_EQ(tl.rowKind({300, 130})->first, SegmentKind::zoom);
    EXPECT_FALSE(tl.rowKind({300, 80}));
    EXPECT_FALSE(tl.rowKind({300, 154}));  // the gap under the zoom row
}

TEST(TimelineHitTesting, AdjacentSegmentsGoToTheEarlierOne) {
    Uuid first, second;
    TimelineRig t([&](Project& p, PackageSpec&) {
        p.zooms = {zoomAt(1, 3), zoomAt(3, 4)};
        first = p.zooms[0].id;
        second = p.zooms[1].id;
    });
    EXPECT_EQ(t.timeline->segmentHit(SegmentKind::zoom, 424)->id, first);
    EXPECT_EQ(t.timeline->segmentHit(SegmentKind::zoom, 430)->id, second);
}

TEST(TimelineHitTesting, PointerShapes) {
    TimelineRig t([](Project& p, PackageSpec&) { p.masks = {}; });
    auto& tl = *t.timeline;
    t.doc().setVisibleTracks({ExtraTrack::keystrokes});
    struct Case {
        double x, y;
        TimelineCursor cursor;
    } cases[] = {
        {624 - 7.9, 80, TimelineCursor::resizeLeftRight},  // 7.9 points from the clip's end
        {624 - 8, 80, TimelineCursor::arrow},              // 8 points: the arrow
        {124 + 7.9, 80, TimelineCursor::resizeLeftRight},
        {300, 80, TimelineCursor::arrow},
        {226, 130, TimelineCursor::resizeLeftRight},  // a zoom's edge
        {324, 130, TimelineCursor::openHand},         // its body
        {700, 130, TimelineCursor::arrow},            // empty zoom row
        {724, 180, TimelineCursor::arrow},            // keystrokes row, on a chip
    };
    for (const auto& c : cases) {
        tl.mouseMoved({c.x, c.y}, {});
        EXPECT_EQ(tl.cursor(), c.cursor) << c.x << "," << c.y;
    }
    // Cut mode or Alt: the whole clip row is a crosshair, edges included; other rows keep theirs.
    tl.mouseMoved({624 - 7.9, 80}, {.option = true});
    EXPECT_EQ(tl.cursor(), TimelineCursor::crosshair);
    EXPECT_TRUE(tl.showsCutIndicator());
    tl.mouseMoved({324, 130}, {.option = true});
    EXPECT_EQ(tl.cursor(), TimelineCursor::openHand);
    EXPECT_FALSE(tl.showsCutIndicator());
    t.doc().setFlag(EditorDocument::Flag::cutMode, true);
    tl.mouseMoved({624 - 8, 80}, {});
    EXPECT_EQ(tl.cursor(), TimelineCursor::crosshair);
    tl.mouseExited();
    EXPECT_FALSE(tl.showsCutIndicator());
}

TEST(TimelineHitTesting, SnappingPrefersThePlayheadAndSkipsTheDraggedSegment) {
    Uuid other;
    TimelineRig t([&](Project& p, PackageSpec&) {
        p.zooms.push_back(zoomAt(8, 9));  // output 6...7
        other = p.zooms.back().id;
    });
    auto& tl = *t.timeline;
    t.transport->time = 4.9;
    // 4.95 lies halfway between the playhead (4.9) and the clip boundary (5): the playhead wins.
    EXPECT_DOUBLE_EQ(tl.snapTime(4.95, std::nullopt, false), 4.9);
    EXPECT_DOUBLE_EQ(tl.snapTime(4.95, std::nullopt, true), 4.95);  // Ctrl: no snapping
    EXPECT_DOUBLE_EQ(tl.snapTime(5.03, std::nullopt, false), 5);
    EXPECT_DOUBLE_EQ(tl.snapTime(5.2, std::nullopt, false), 5.2);   // 20 points away
    EXPECT_DOUBLE_EQ(tl.snapTime(6.05, std::nullopt, false), 6);    // another zoom's edge
    EXPECT_DOUBLE_EQ(tl.snapTime(6.05, other, false), 6.05);        // not its own
    EXPECT_DOUBLE_EQ(tl.snapTime(1.02, t.zoomID, false), 1.02);
}

TEST(TimelineGestures, TheSampleEditsAreOneUndoStepEach) {
    {  // Moving the zoom by its body.
        TimelineRig t;
        t.drag({324, 130}, {340, 380, 424});
        ASSERT_EQ(t.project().zooms.size(), 1u);
        EXPECT_NEAR(t.project().zooms[0].start, 2, 1e-9);
        EXPECT_NEAR(t.project().zooms[0].end, 4, 1e-9);
        EXPECT_EQ(t.undoCount(), 1u);
        EXPECT_EQ(t.undoName(), "Move Zoom");
        EXPECT_EQ(t.doc().selection(), Selection::zoom(t.zoomID));
        t.doc().undo();
        EXPECT_NEAR(t.project().zooms[0].start, 1, 1e-9);
    }
    {  // Trimming the first clip's end.
        TimelineRig t;
        t.drag({619, 80}, {674});  // 55 points right of where it was pressed
        ASSERT_EQ(t.project().clips.size(), 2u);
        EXPECT_NEAR(t.project().clips[0].sourceEnd, 5.55, 1e-9);
        EXPECT_EQ(t.undoCount(), 1u);
        EXPECT_EQ(t.undoName(), "Trim");
    }
    {  // Alt-press cuts.
        TimelineRig t;
        t.timeline->mouseDown({374, 80}, {.option = true}, 1);
        t.timeline->mouseUp();
        EXPECT_EQ(t.project().clips.size(), 3u);
        EXPECT_EQ(t.undoName(), "Cut");
        EXPECT_EQ(t.doc().selection(), Selection::none());
    }
    {  // The scissors marker restores the gap: 9.9 points from its centre.
        TimelineRig t;
        t.timeline->mouseDown({631, 47}, {}, 1);
        t.timeline->mouseUp();
        ASSERT_EQ(t.project().clips.size(), 1u);
        EXPECT_DOUBLE_EQ(t.project().clips[0].sourceStart, 0);
        EXPECT_DOUBLE_EQ(t.project().clips[0].sourceEnd, 12);
        EXPECT_EQ(t.undoName(), "Restore");
    }
    {  // 12 points away it falls through to the clip (a trim that does not move).
        TimelineRig t;
        t.timeline->mouseDown({632, 49}, {}, 1);
        t.timeline->mouseUp();
        EXPECT_EQ(t.project().clips.size(), 2u);
        EXPECT_EQ(t.undoCount(), 0u);
        EXPECT_EQ(t.doc().selection(), Selection::clip(t.project().clips[1].id));
    }
}

TEST(TimelineGestures, PressingWithoutMovingLeavesNoStepAndTrimsKeepTheirStartingSpeed) {
    TimelineRig t([](Project& p, PackageSpec&) { p.clips = {clipOf(0, 5), clipOf(7, 12, 2)}; });
    // Output: clip 0 is 0...5, clip 1 is 5...7.5 at speed 2.
    t.timeline->mouseDown({324, 130}, {}, 1);
    EXPECT_EQ(t.timeline->drag.kind, Kind::move);
    t.timeline->mouseUp();
    EXPECT_EQ(t.timeline->drag.kind, Kind::none);
    EXPECT_EQ(t.undoCount(), 0u);
    EXPECT_EQ(t.doc().selection(), Selection::zoom(t.zoomID));

    // 7 points right of the boundary trims the right clip's start, 7 left the left clip's end.
    const double boundary = t.timeline->geometry.x(5);
    t.timeline->mouseDown({boundary + 7, 80}, {}, 1);
    EXPECT_EQ(t.timeline->drag.kind, Kind::trim);
    EXPECT_EQ(t.timeline->drag.edge, Project::ClipEdge::start);
    EXPECT_EQ(t.timeline->drag.id, t.project().clips[1].id);
    t.timeline->mouseUp();
    t.timeline->mouseDown({boundary - 7, 80}, {}, 1);
    EXPECT_EQ(t.timeline->drag.edge, Project::ClipEdge::end);
    EXPECT_EQ(t.timeline->drag.id, t.project().clips[0].id);
    t.timeline->mouseUp();

    // The end of the fast clip (output 7.5, x 874) dragged 0.5 output s left asks for 1 source s less.
    const double pps = t.timeline->geometry.pointsPerSecond();
    const double endX = t.timeline->geometry.x(7.5);
    t.drag({endX, 80}, {endX - 0.5 * pps});
    EXPECT_NEAR(t.project().clips[1].sourceEnd, 11, 1e-6);
    EXPECT_EQ(t.undoName(), "Trim");
}

TEST(TimelineGestures, ATrimMovesTheEdgeByThePointersDistanceAtTheScaleOnScreen) {
    // Each trim changes the project's length; the scale must hold until the release, so the
    // edge follows the pointer's distance (within a frame) however far the drag goes.
    struct Case {
        const char* name;
        double speed;             // of the second clip
        Project::ClipEdge edge;   // of the second clip
        double pressOffset;       // points from the edge where the press lands
        std::vector<double> moves;  // pointer distances from the press, points
    } cases[] = {
        {"end left, long drag", 1, Project::ClipEdge::end, -5, {-20, -80, -140, -240}},
        {"end left at 2x", 2, Project::ClipEdge::end, -3, {-104}},
        {"end left, then partway back", 1, Project::ClipEdge::end, -6, {-200, -150}},
        {"start right", 1, Project::ClipEdge::start, 6, {40, 120, 260}},
        {"start left into the removed gap", 1, Project::ClipEdge::start, 7, {-90}},
    };
    for (const Case& c : cases) {
        TimelineRig t([&](Project& p, PackageSpec&) { p.clips = {clipOf(0, 5), clipOf(7, 12, c.speed)}; });
        auto& tl = *t.timeline;
        const Clip before = t.project().clips[1];
        const double pps = tl.geometry.pointsPerSecond();
        const double edgeX = tl.geometry.x(c.edge == Project::ClipEdge::start ? 5.0 : 5.0 + 5.0 / c.speed);
        const TimelinePoint press{edgeX + c.pressOffset, 80};
        tl.mouseDown(press, {}, 1);
        ASSERT_EQ(tl.drag.kind, Kind::trim) << c.name;
        for (double move : c.moves) {
            tl.mouseDragged({press.x + move, press.y}, {});
            EXPECT_DOUBLE_EQ(tl.geometry.pointsPerSecond(), pps) << c.name << ": the scale holds during the drag";
        }
        const Clip after = t.project().clips[1];
        const double expected = c.moves.back() / pps * c.speed;
        const double moved = c.edge == Project::ClipEdge::start ? after.sourceStart - before.sourceStart
                                                                : after.sourceEnd - before.sourceEnd;
        EXPECT_NEAR(moved, expected, 1.0 / 60) << c.name;
        tl.mouseUp();
        EXPECT_DOUBLE_EQ(tl.geometry.duration, TimelineGeometry::layoutDuration(t.project().outputDuration()))
            << c.name << ": the release fits the project again";
    }
}

TEST(TimelineGestures, ResizeSnapsToTheClipBoundary) {
    TimelineRig t;
    t.drag({424, 130}, {500, 621});  // the zoom's end to 4.97 s, 3 points from the clip boundary
    const auto span = t.timeline->mapper().outputSpanForSource(t.project().zooms[0].range());
    ASSERT_TRUE(span);
    EXPECT_NEAR(span->end, 5, 1e-9);
    EXPECT_EQ(t.undoName(), "Resize Zoom");
}

TEST(TimelineGestures, RulerFlagsSeekAndScrub) {
    TimelineRig t([](Project&, PackageSpec& package) { package.flags = {2.0, 6.0}; });  // 6 s lies in the removed gap
    auto& tl = *t.timeline;
    tl.mouseDown({329, 15}, {}, 1);  // 5 points from the flag at x 324
    EXPECT_EQ(t.transport->seeks.back(), 2.0);
    EXPECT_EQ(tl.drag.kind, Kind::none);
    tl.mouseDown({329, 15}, {}, 2);  // a double click scrubs from the pointer instead
    EXPECT_NEAR(t.transport->seeks.back(), 2.05, 1e-9);
    EXPECT_EQ(tl.drag.kind, Kind::scrub);
    tl.mouseUp();
    tl.mouseDown({333, 15}, {}, 1);  // 9 points away
    EXPECT_NEAR(t.transport->seeks.back(), 2.09, 1e-9);
    tl.mouseDragged({524, 15}, {});
    EXPECT_NEAR(t.transport->seeks.back(), 4, 1e-9);
    tl.mouseUp();

    const auto seeks = t.transport->seeks.size();
    tl.mouseDown({100, 15}, {}, 1);  // the header column does nothing, ruler included
    tl.mouseDown({100, 80}, {}, 1);
    EXPECT_EQ(t.transport->seeks.size(), seeks);
    EXPECT_EQ(t.undoCount(), 0u);
}

TEST(TimelineGestures, AddingSelectingAndClearing) {
    TimelineRig t;
    auto& tl = *t.timeline;
    t.doc().setVisibleTracks({ExtraTrack::masks, ExtraTrack::callouts});
    tl.mouseDown({800, 130}, {}, 1);  // empty zoom row at 6.76 s
    EXPECT_EQ(t.project().zooms.size(), 2u);
    EXPECT_EQ(t.undoName(), "Add Zoom");
    EXPECT_EQ(t.doc().selection().kind, Selection::Kind::zoom);

    const auto steps = t.undoCount();
    const Selection before = t.doc().selection();
    tl.mouseDown({1130, 130}, {}, 1);  // past the end: nothing
    EXPECT_EQ(t.undoCount(), steps);
    EXPECT_EQ(t.doc().selection(), before);

    tl.mouseDown({300, 175}, {}, 1);  // masks row
    EXPECT_EQ(t.project().masks.size(), 1u);
    EXPECT_EQ(t.undoName(), "Add Mask");
    tl.mouseDown({300, 217}, {}, 1);  // callouts row
    EXPECT_EQ(t.project().callouts.size(), 1u);
    EXPECT_EQ(t.undoName(), "Add Step badge");

    tl.mouseDown({500, 280}, {}, 1);  // below the last row
    EXPECT_EQ(t.doc().selection(), Selection::none());
    EXPECT_NEAR(t.transport->seeks.back(), 3.76, 1e-9);
}

TEST(TimelineGestures, TypingBurstsAreSelectedFromTheTopOfTheClipRow) {
    TimelineRig t([](Project&, PackageSpec& package) { addTyping(package.keys, 0.5, 4.0); });
    ASSERT_FALSE(t.doc().typingSuggestions().empty());
    const auto span = t.timeline->mapper().outputSpanForSource(t.doc().typingSuggestions()[0].range);
    ASSERT_TRUE(span);
    const double x = t.timeline->geometry.x((span->start + span->end) / 2);
    t.timeline->mouseDown({x, 50}, {}, 1);
    EXPECT_EQ(t.doc().selection(), Selection::typing(0));
    t.timeline->mouseDown({x, 80}, {}, 1);  // lower down it is the clip
    EXPECT_EQ(t.doc().selection(), Selection::clip(t.project().clips[0].id));
}

TEST(TimelineGestures, KeystrokeChipsToggleTheirOwnKeystroke) {
    TimelineRig t;
    t.doc().setVisibleTracks({ExtraTrack::keystrokes});
    const auto chips = t.timeline->keystrokeChips();
    ASSERT_EQ(chips.size(), 2u);
    EXPECT_NEAR(chips[0].start, 6, 1e-9);  // source 8 s lies 1 s into the second clip
    const double y = 158 + 17;
    t.timeline->mouseDown({t.timeline->geometry.x(chips[0].start) + 5, y}, {}, 1);
    EXPECT_EQ(t.project().keystrokes.disabledEventIDs, std::set<std::int64_t>{chips[0].id});
    EXPECT_EQ(t.undoName(), "Toggle Shortcut");
    // Hidden keystrokes stay in the list so they can be shown again.
    EXPECT_EQ(t.timeline->keystrokeChips().size(), 2u);
    t.timeline->mouseDown({t.timeline->geometry.x(chips[0].start) + 5, y}, {}, 1);
    EXPECT_TRUE(t.project().keystrokes.disabledEventIDs.empty());
    EXPECT_EQ(t.undoCount(), 2u);
    // Between chips nothing happens at all.
    t.timeline->mouseDown({t.timeline->geometry.x(chips[0].start) + 150, y}, {}, 1);
    EXPECT_EQ(t.undoCount(), 2u);
}

TEST(TimelineGestures, WheelPinchAndDragAutoscroll) {
    TimelineRig t;
    auto& tl = *t.timeline;
    tl.scrollWheel({500, 130}, 0, 10, false, {.command = true});
    EXPECT_NEAR(tl.geometry.zoomLevel, 0.04, 1e-12);
    tl.magnify({500, 130}, 0.5);
    EXPECT_NEAR(tl.geometry.zoomLevel, 0.34, 1e-12);
    tl.magnify({500, 130}, 5);
    EXPECT_DOUBLE_EQ(tl.geometry.zoomLevel, 1);

    tl.geometry.scrollX = 100;
    tl.scrollWheel({500, 130}, 0, 1, false, {});  // a line-based step: 8 points earlier
    EXPECT_DOUBLE_EQ(tl.geometry.scrollX, 92);
    tl.scrollWheel({500, 130}, 0, 1, true, {});   // a precise delta of 1: 1 point
    EXPECT_DOUBLE_EQ(tl.geometry.scrollX, 91);
    tl.scrollWheel({500, 130}, -30, 2, true, {});  // the larger axis wins
    EXPECT_DOUBLE_EQ(tl.geometry.scrollX, 121);

    // A scrub near the right edge scrolls 12 points per drag event, near the left 12 back.
    tl.mouseDown({600, 15}, {}, 1);
    tl.mouseDragged({1116, 15}, {});
    EXPECT_DOUBLE_EQ(tl.geometry.scrollX, 133);
    tl.mouseDragged({20, 15}, {});
    tl.mouseDragged({20, 15}, {});
    EXPECT_DOUBLE_EQ(tl.geometry.scrollX, 109);
    tl.mouseUp();

    // The window's zoom requests anchor at the playhead.
    t.transport->time = 5;
    tl.zoomToFit();
    EXPECT_DOUBLE_EQ(tl.geometry.zoomLevel, 0);
    EXPECT_DOUBLE_EQ(tl.geometry.scrollX, 0);
    tl.zoomToLevel(0.5);
    EXPECT_NEAR(tl.geometry.x(5), 624, 1e-9);
    tl.zoomByFactor(1.4);
    EXPECT_NEAR(tl.geometry.zoomLevel, 0.5822, 1e-4);
    tl.zoomByFactor(1);
    EXPECT_NEAR(tl.geometry.zoomLevel, 0.5822, 1e-4);
}

TEST(TimelineGestures, PlayheadFollowsPlaybackOnlyWithoutADrag) {
    TimelineRig t;
    auto& tl = *t.timeline;
    t.transport->time = 2;
    tl.zoomToLevel(0.5);
    t.transport->time = tl.geometry.time(0.93 * 1136);
    t.transport->playing = true;
    tl.mouseDown({tl.geometry.x(2), 130}, {}, 1);  // a move in progress: no paging
    ASSERT_EQ(tl.drag.kind, Kind::move);
    EXPECT_FALSE(tl.placePlayhead().paged);
    tl.mouseUp();
    t.transport->playing = false;
    EXPECT_FALSE(tl.placePlayhead().paged);
    t.transport->playing = true;
    const auto placed = tl.placePlayhead();
    EXPECT_TRUE(placed.paged);
    EXPECT_NEAR(placed.x, 170.4, 1e-9);
}

TEST(TimelineGestures, AClosedDocumentIgnoresEverything) {
    TimelineRig t;
    auto timeline = std::move(t.timeline);
    t.rig.doc.reset();
    timeline->mouseDown({324, 130}, {}, 1);
    EXPECT_FALSE(timeline->mouseDragged({424, 130}, {}));
    timeline->mouseUp();
    EXPECT_TRUE(timeline->contextMenu({300, 80}).empty());
    EXPECT_FALSE(timeline->clipIndex({300, 80}));
    EXPECT_DOUBLE_EQ(timeline->snapTime(4.99, std::nullopt, false), 4.99);
}

}  // namespace
}  // namespace qm
