#include "core/editing/retake.hpp"

#include <gtest/gtest.h>

#include "core/model/project.hpp"

#include "test_builders.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

const TimeRange kRange{10, 20};
const Size2 kPointSize{1440, 900};

Project retake(const Project& p, double take, const std::vector<ClickEvent>& clicks = {}, bool zooms = false) {
    return p.applyingRetake(kRange, take, clicks, kPointSize, zooms, {}, {});
}

std::vector<TimeRange> clipRanges(const Project& p) {
    std::vector<TimeRange> out;
    for (const Clip& c : p.clips) out.push_back(c.sourceRange());
    return out;
}

TEST(Retake, TakeGetsItsOwnClipAndTheRestMoves) {
    Project p("Retake", 30);
    p.clips[0].speed = 2;
    const Uuid original = p.clips[0].id;
    const Project before = p;
    const Project r = retake(p, 5);
    EXPECT_EQ(p, before);  // the original is left alone
    ASSERT_EQ(clipRanges(r), (std::vector<TimeRange>{{0, 10}, {10, 15}, {15, 25}}));
    EXPECT_EQ(r.sourceDuration, 25);
    EXPECT_EQ(r.clips[0].id, original);
    EXPECT_EQ(r.clips[0].speed, 2);
    EXPECT_NE(r.clips[1].id, original);
    EXPECT_EQ(r.clips[1].speed, 1);
    EXPECT_NE(r.clips[2].id, original);
    EXPECT_NE(r.clips[2].id, r.clips[1].id);
    EXPECT_EQ(r.clips[2].speed, 2);
}

TEST(Retake, PartsOfClipsInsideTheRangeGo) {
    Project p("Retake", 30);
    p.clips = {clip(0, 12), clip(18, 30)};
    EXPECT_EQ(clipRanges(retake(p, 10)), (std::vector<TimeRange>{{0, 10}, {10, 20}, {20, 30}}));

    Project late("Retake", 20);
    late.clips = {clip(5, 10), clip(12, 20)};
    const Project r = late.applyingRetake({0, 5}, 2, {}, kPointSize, false, {}, {});
    EXPECT_EQ(clipRanges(r), (std::vector<TimeRange>{{0, 2}, {2, 7}, {9, 17}}));
    EXPECT_EQ(r.sourceDuration, 17);

    Project none("Retake", 30);
    none.clips.clear();
    EXPECT_EQ(clipRanges(retake(none, 5)), (std::vector<TimeRange>{{10, 15}}));
}

TEST(Retake, SegmentsAreMovedTrimmedOrDropped) {
    const struct {
        double start, end;
        std::optional<TimeRange> result;
    } cases[] = {
        {8, 25, TimeRange{8, 10}},   {12, 25, TimeRange{15, 20}}, {12, 18, std::nullopt},
        {22, 25, TimeRange{17, 20}}, {9.97, 12, std::nullopt},    {2, 6, TimeRange{2, 6}},
    };
    for (const auto& c : cases) {
        Project p("Retake", 30);
        ZoomSegment z;
        z.start = c.start;
        z.end = c.end;
        z.level = 3;
        z.isUserEdited = true;
        p.zooms = {z};
        LayoutSegment l{.id = Uuid::random(), .start = c.start, .end = c.end, .layout = CameraLayout::split,
                        .splitCameraFraction = 0.4};
        p.layouts = {l};
        CalloutSegment callout;
        callout.start = c.start;
        callout.end = c.end;
        callout.text = "Here";
        p.callouts = {callout};
        MaskSegment mask;
        mask.start = c.start;
        mask.end = c.end;
        p.masks = {mask};

        const Project r = retake(p, 5);
        const std::size_t expected = c.result ? 1 : 0;
        ASSERT_EQ(r.zooms.size(), expected) << c.start;
        ASSERT_EQ(r.layouts.size(), expected) << c.start;
        ASSERT_EQ(r.callouts.size(), expected) << c.start;
        ASSERT_EQ(r.masks.size(), expected) << c.start;
        if (!c.result) continue;
        EXPECT_EQ(r.zooms[0].range(), *c.result);
        EXPECT_EQ(r.zooms[0].id, z.id);
        EXPECT_EQ(r.zooms[0].level, 3);
        EXPECT_TRUE(r.zooms[0].isUserEdited);
        EXPECT_EQ(r.layouts[0].range(), *c.result);
        EXPECT_EQ(r.layouts[0].splitCameraFraction, 0.4);
        EXPECT_EQ(r.callouts[0].range(), *c.result);
        EXPECT_EQ(r.callouts[0].text, "Here");
        EXPECT_EQ(r.masks[0].range(), *c.result);
    }
}

TEST(Retake, MaskKeyframesFollowTheRecording) {
    Project p("Retake", 30);
    MaskSegment moving;
    moving.start = 22;
    moving.end = 28;
    moving.regions = {MaskRegion({{21, Rect2::unit}, {23, Rect2::zero}}, "face"),
                      MaskRegion({{12, Rect2::unit}, {15, Rect2::unit}}, "gone")};
    MaskSegment front;
    front.start = 5;
    front.end = 25;
    front.regions = {MaskRegion({{4, Rect2::unit}, {12, Rect2::zero}, {22, Rect2::unit}}, std::nullopt)};
    p.masks = {front, moving};

    const Project r = retake(p, 5);
    ASSERT_EQ(r.masks.size(), 2u);
    EXPECT_EQ(r.masks[0].range(), (TimeRange{5, 10}));
    ASSERT_EQ(r.masks[0].regions.size(), 1u);
    ASSERT_EQ(r.masks[0].regions[0].keyframes.size(), 2u);
    EXPECT_EQ(r.masks[0].regions[0].keyframes[0].t, 4);
    EXPECT_EQ(r.masks[0].regions[0].keyframes[1].t, 17);

    EXPECT_EQ(r.masks[1].range(), (TimeRange{17, 23}));
    ASSERT_EQ(r.masks[1].regions.size(), 1u);
    EXPECT_EQ(r.masks[1].regions[0].label, "face");
    EXPECT_EQ(r.masks[1].regions[0].keyframes[0].t, 16);
    EXPECT_EQ(r.masks[1].regions[0].keyframes[1].t, 18);
}

TEST(Retake, ChaptersWordsFlagsAndThumbnail) {
    Project p("Retake", 30);
    p.chapters = {{Uuid::random(), 9.9, "Before"}, {Uuid::random(), 10, "Inside"}, {Uuid::random(), 20, "After"}};
    const auto word = [](double start, double end) {
        return TranscriptWord{.id = Uuid::random(), .text = "w", .start = start, .end = end};
    };
    p.transcript = Transcript{"pocketsphinx", "en-US", {word(9.5, 10), word(9.9, 10.1), word(20, 20.4)}};
    p.hiddenFlags = {3, 12, 25};
    p.publishing = {"Title", "Summary", 12.0};

    const Project r = retake(p, 5);
    ASSERT_EQ(r.chapters.size(), 2u);
    EXPECT_EQ(r.chapters[0].start, 9.9);
    EXPECT_EQ(r.chapters[1].start, 15);
    EXPECT_EQ(r.chapters[1].title, "After");
    EXPECT_EQ(r.chapters[1].id, p.chapters[2].id);
    ASSERT_EQ(r.transcript->words.size(), 2u);
    EXPECT_EQ(r.transcript->words[0].start, 9.5);
    EXPECT_EQ(r.transcript->words[0].end, 10);
    EXPECT_EQ(r.transcript->words[1].start, 15);
    EXPECT_NEAR(r.transcript->words[1].end, 15.4, 1e-12);
    EXPECT_EQ(r.transcript->engine, "pocketsphinx");
    EXPECT_EQ(r.hiddenFlags, (std::vector<double>{3, 20}));
    EXPECT_FALSE(r.publishing.thumbnailTime.has_value());
    EXPECT_EQ(r.publishing.title, "Title");

    p.publishing.thumbnailTime = 22;
    EXPECT_EQ(retake(p, 5).publishing.thumbnailTime, 17);
}

TEST(Retake, CreatesClickZoomsForTheTake) {
    Project p("Retake", 30);
    p.look.defaultZoomLevel = 3;
    const Project r = retake(p, 5, {{2, 0.5, 0.5, 0}}, true);
    ASSERT_EQ(r.zooms.size(), 1u);
    EXPECT_NEAR(r.zooms[0].start, 11.1, 1e-12);
    EXPECT_NEAR(r.zooms[0].end, 13.8, 1e-12);
    EXPECT_EQ(r.zooms[0].level, 3);
    EXPECT_EQ(r.zooms[0].origin, ZoomOrigin::clicks);
    EXPECT_TRUE(retake(p, 5, {{2, 0.5, 0.5, 0}}, false).zooms.empty());
}

KeyEvent keyAt(double t) {
    KeyEvent k;
    k.t = t;
    k.key = "a";
    return k;
}

TEST(Retake, SwitchedOffKeystrokesFollowTheRewrittenKeyLog) {
    // Old log positions 0..5; 2 and 3 lie inside the range. The take keeps three presses.
    const std::vector<KeyEvent> old{keyAt(1), keyAt(5), keyAt(12), keyAt(15), keyAt(22), keyAt(25)};
    const std::vector<KeyEvent> take{keyAt(1), keyAt(2), keyAt(3), keyAt(6)};
    Project p("Retake", 30);
    p.keystrokes.disabledEventIDs = {1, 2, 4, 9, -1};
    const Project r = p.applyingRetake(kRange, 5, {}, kPointSize, false, old, take);
    EXPECT_EQ(r.keystrokes.disabledEventIDs, (std::set<std::int64_t>{1, 5}));

    // An unsorted log keeps every piece in its own order.
    const std::vector<KeyEvent> unsorted{keyAt(25), keyAt(1), keyAt(std::numeric_limits<double>::quiet_NaN()), keyAt(3)};
    EXPECT_EQ(retakenKeyPositions({0, 1, 2, 3}, unsorted, {keyAt(0.5)}, kRange, 5),
              (std::set<std::int64_t>{3, 0, 1}));
}

}  // namespace
}  // namespace qm
