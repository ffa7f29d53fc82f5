#include "core/model/project.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "test_builders.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {
namespace {

Chapter chapter(double start) { return Chapter{Uuid::random(), start, "c"}; }

std::vector<TimeRange> sourceRanges(const std::vector<Clip>& clips) {
    std::vector<TimeRange> out;
    for (const Clip& c : clips) out.push_back(c.sourceRange());
    return out;
}
template <class S>
std::vector<TimeRange> ranges(const std::vector<S>& segments) {
    std::vector<TimeRange> out;
    for (const S& s : segments) out.push_back(s.range());
    return out;
}

TEST(Project, NewProjectHasOneClipOverTheRecording) {
    const Project p("Demo", 12);
    EXPECT_EQ(p.formatVersion, 1);
    EXPECT_EQ(p.name, "Demo");
    ASSERT_EQ(p.clips.size(), 1u);
    EXPECT_EQ(p.clips[0].sourceRange(), (TimeRange{0, 12}));
    EXPECT_EQ(p.clips[0].speed, 1);
    EXPECT_TRUE(p.clips[0].smoothCursor);
    EXPECT_TRUE(p.zooms.empty() && p.layouts.empty() && p.masks.empty() && p.callouts.empty());
    EXPECT_TRUE(p.chapters.empty() && p.hiddenFlags.empty());
    EXPECT_EQ(p.transcript, std::nullopt);
    EXPECT_EQ(p.look, LookSettings{});
    EXPECT_EQ(p.brand, BrandSettings{});
    EXPECT_EQ(p.publishing, PublishingInfo{});
    EXPECT_FALSE(p.isKept);
    EXPECT_NE(Project("a", 1).clips[0].id, Project("a", 1).clips[0].id);

    const Project empty("Zero", 0);
    EXPECT_EQ(empty.sourceDuration, 0);
    EXPECT_EQ(empty.clips[0].sourceRange(), (TimeRange{0, 0.05}));
    EXPECT_EQ(empty.outputDuration(), 0.05);
}

TEST(Project, OutputDurationAndMapperFollowTheClips) {
    Project p("p", 20);
    p.clips = {clip(0, 10, 2), clip(12, 14, 0.5)};
    EXPECT_EQ(p.outputDuration(), 9);
    EXPECT_EQ(TimelineMapper(p.clips).outputStarts(), (std::vector<double>{0, 5, 9}));
    p.clips.clear();
    EXPECT_EQ(p.outputDuration(), 0);
}

TEST(Project, NormalizeRepairsClips) {
    const struct {
        const char* name;
        double duration;
        std::vector<Clip> clips;
        std::vector<TimeRange> expected;
    } cases[] = {
        {"sorted, later gives way, end cut", 10, {clip(4, 12), clip(0, 5)}, {{0, 5}, {5, 10}}},
        {"pushed too short", 10, {clip(0, 5), clip(3, 5.04)}, {{0, 5}}},
        {"gaps stay", 10, {clip(0, 2), clip(5, 7)}, {{0, 2}, {5, 7}}},
        {"exactly the minimum", 10, {clip(1, 1.05)}, {{1, 1.05}}},
        {"none survive", 10, {clip(20, 30)}, {{0, 10}}},
        {"no clips", 10, {}, {{0, 10}}},
        {"zero duration", 0, {clip(0, 3)}, {{0, 0.05}}},
        {"negative duration", -4, {}, {{0, 0.05}}},
        {"negative start", 10, {clip(-3, 2)}, {{0, 2}}},
    };
    for (const auto& c : cases) {
        Project p("p", c.duration);
        p.clips = c.clips;
        p.normalize();
        EXPECT_EQ(sourceRanges(p.clips), c.expected) << c.name;
        EXPECT_EQ(p.sourceDuration, c.duration) << c.name;
    }

    Project replaced("p", 10);
    replaced.clips = {clip(20, 30, 3, 0.2)};
    const Uuid old = replaced.clips[0].id;
    replaced.normalize();
    EXPECT_NE(replaced.clips[0].id, old);
    EXPECT_EQ(replaced.clips[0].speed, 1);
    EXPECT_EQ(replaced.clips[0].volume, 1);

    Project fast("p", 10);
    fast.clips = {clip(0, 5, 40, -1), clip(5, 10, 0.1, 3)};
    fast.normalize();
    EXPECT_EQ(fast.clips[0].speed, 16);
    EXPECT_EQ(fast.clips[0].volume, 0);
    EXPECT_EQ(fast.clips[1].speed, 0.25);
    EXPECT_EQ(fast.clips[1].volume, 2);
}

TEST(Project, SegmentRepairFavoursTheLaterSegment) {
    EXPECT_EQ(ranges(Project::normalized(std::vector{zoom(3, 8), zoom(1, 5)}, 10)),
              (std::vector<TimeRange>{{1, 3}, {3, 8}}));
    // The second is too short to keep, yet still cuts the first below the minimum.
    EXPECT_TRUE(Project::normalized(std::vector{zoom(1, 5), zoom(1.005, 1.008)}, 10).empty());
    EXPECT_EQ(ranges(Project::normalized(std::vector{zoom(-2, 0.5), zoom(9, 14), zoom(11, 12)}, 10)),
              (std::vector<TimeRange>{{0, 0.5}, {9, 10}}));
    // Equal starts keep their order; the later one wins.
    const auto a = zoom(2, 4);
    const auto b = zoom(2, 6);
    const auto same = Project::normalized(std::vector{a, b}, 10);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].id, b.id);
    // Identity and other fields survive the repair.
    ZoomSegment edited = zoom(1, 2);
    edited.isUserEdited = true;
    EXPECT_EQ(Project::normalized(std::vector{edited}, 10), std::vector{edited});
}

TEST(Project, NormalizeClampsSegmentValues) {
    Project p("p", 10);
    ZoomSegment z = zoom(1, 2);
    z.level = 9;
    z.lensSize = 0.01;
    z.focus = {-0.2, 1.3};
    p.zooms = {z};
    p.layouts = {LayoutSegment{.start = 0, .end = 1, .layout = CameraLayout::split, .splitCameraFraction = 0.9}};
    MaskSegment m{.start = 0, .end = 1};
    m.opacity = 2;
    m.cornerRadius = -1;
    m.rect = {-1, -1, 5, 5};
    p.masks = {m};
    CalloutSegment c{.start = 3, .end = 4};
    c.number = -4;
    c.point = {2, -1};
    p.callouts = {c};
    p.normalize();
    EXPECT_EQ(p.zooms[0].level, 6);
    EXPECT_EQ(p.zooms[0].lensSize, 0.06);
    EXPECT_EQ(p.zooms[0].focus, (Point2{0, 1}));
    EXPECT_EQ(p.layouts[0].splitCameraFraction, 0.6);
    EXPECT_EQ(p.masks[0].opacity, 1);
    EXPECT_EQ(p.masks[0].cornerRadius, 0);
    EXPECT_EQ(p.masks[0].rect, Rect2(-1, -1, 5, 5));  // rectangles are left alone
    EXPECT_EQ(p.callouts[0].number, 1);
    EXPECT_EQ(p.callouts[0].point, (Point2{1, 0}));
}

TEST(Project, NormalizeDropsAndSortsChapters) {
    Project p("p", 40);
    p.chapters = {chapter(30), chapter(-0.5), chapter(10), chapter(41), chapter(40), chapter(0)};
    p.normalize();
    std::vector<double> starts;
    for (const Chapter& c : p.chapters) starts.push_back(c.start);
    EXPECT_EQ(starts, (std::vector<double>{0, 10, 30, 40}));
}

TEST(Project, NormalizeClampsSettingsAndCrop) {
    Project p("p", 10);
    p.brand.watermarkSize = 1;
    p.brand.watermarkOpacity = 0;
    p.brand.introDuration = 0.2;
    p.brand.outroDuration = 100;
    p.brand.lowerThirdDuration = 1;
    p.look.padding = -1;
    p.look.cornerRadius = 0.5;
    p.look.inset = 0.1;
    p.look.shadow = {.distance = 1, .softness = -1, .opacity = 3};
    p.look.camera.size = 0.01;
    p.look.camera.roundness = 2;
    p.look.camera.zoomSizeFactor = 0;
    p.look.cursor.size = 9;
    p.look.cursor.idleDelay = 0;
    p.look.animation.motionBlurStrength = 1.5;
    p.exportDefaults.fps = -3;  // not a clamped setting
    p.normalize();
    EXPECT_EQ(p.brand.watermarkSize, 0.25);
    EXPECT_EQ(p.brand.watermarkOpacity, 0.1);
    EXPECT_EQ(p.brand.introDuration, 1);
    EXPECT_EQ(p.brand.outroDuration, 8);
    EXPECT_EQ(p.brand.lowerThirdDuration, 1.5);
    EXPECT_EQ(p.look.padding, 0);
    EXPECT_EQ(p.look.cornerRadius, 0.12);
    EXPECT_EQ(p.look.inset, 0.08);
    EXPECT_EQ(p.look.shadow.distance, 0.1);
    EXPECT_EQ(p.look.shadow.softness, 0);
    EXPECT_EQ(p.look.shadow.opacity, 1);
    EXPECT_EQ(p.look.camera.size, 0.08);
    EXPECT_EQ(p.look.camera.roundness, 1);
    EXPECT_EQ(p.look.camera.zoomSizeFactor, 0.3);
    EXPECT_EQ(p.look.cursor.size, 5);
    EXPECT_EQ(p.look.cursor.idleDelay, 0.5);
    EXPECT_EQ(p.look.animation.motionBlurStrength, 1);
    EXPECT_EQ(p.exportDefaults.fps, -3);

    const struct {
        Rect2 in;
        Rect2 out;
    } crops[] = {
        {{0.97, 0.5, 0.5, 0.02}, {0.95, 0.5, 0.05, 0.05}},
        {{0.2, 0.2, 1, 1}, {0.2, 0.2, 0.8, 0.8}},
        {{-1, 0, 2, 0}, {0, 0, 1, 0.05}},
    };
    for (const auto& c : crops) {
        Project q("q", 5);
        q.look.crop = c.in;
        q.normalize();
        // 1 − 0.95 is not exactly 0.05 in binary.
        EXPECT_NEAR(q.look.crop.x, c.out.x, 1e-12);
        EXPECT_NEAR(q.look.crop.y, c.out.y, 1e-12);
        EXPECT_NEAR(q.look.crop.width, c.out.width, 1e-12);
        EXPECT_NEAR(q.look.crop.height, c.out.height, 1e-12);
    }
}

TEST(Project, NormalizeLeavesUnlistedFieldsAndIsIdempotent) {
    Project p("Keep me", 30);
    p.formatVersion = 7;
    p.clips = {clip(25, 40, 3), clip(0, 12, 0.1, 5), clip(11, 11.02), clip(14, 20)};
    p.zooms = {zoom(5, 9), zoom(2, 6), zoom(29, 31)};
    p.masks = {MaskSegment{.start = 3, .end = 1}, MaskSegment{.start = 0, .end = 2}};
    p.callouts = {CalloutSegment{.start = 1, .end = 3}, CalloutSegment{.start = 2, .end = 2.005}};
    p.chapters = {chapter(50), chapter(20), chapter(1)};
    p.hiddenFlags = {9, 3, -1};
    p.transcript = Transcript{"pocketsphinx", "en", {{Uuid::random(), "hi", 40, 41, 0.5, false}}};
    p.publishing.thumbnailTime = 99;
    p.isKept = true;
    p.look.crop = {0.9, 0.9, 0.5, 0.5};
    p.look.cursor.size = 0.1;

    Project once = p;
    once.normalize();
    EXPECT_EQ(once.name, "Keep me");
    EXPECT_EQ(once.formatVersion, 7);
    EXPECT_EQ(once.hiddenFlags, p.hiddenFlags);
    EXPECT_EQ(once.transcript, p.transcript);
    EXPECT_EQ(once.publishing, p.publishing);
    EXPECT_TRUE(once.isKept);
    EXPECT_TRUE(once.validationErrors().empty());

    Project twice = once;
    twice.normalize();
    EXPECT_EQ(twice, once);
}

TEST(Project, NormalizeIsIdempotentOnScrambledProjects) {
    std::mt19937 rng(20240229);
    std::uniform_real_distribution<double> time(-3, 23);
    std::uniform_real_distribution<double> len(-0.5, 4);
    std::uniform_real_distribution<double> any(-2, 20);
    for (int round = 0; round < 200; ++round) {
        Project p("p", round % 10 == 0 ? 0 : 20);
        p.clips.clear();
        for (int i = 0; i < round % 7; ++i) {
            const double s = time(rng);
            p.clips.push_back(clip(s, s + len(rng), any(rng), any(rng)));
        }
        for (int i = 0; i < round % 9; ++i) {
            const double s = time(rng);
            p.zooms.push_back(zoom(s, s + len(rng) * 0.01 * (i % 3 + 1)));
            p.callouts.push_back(CalloutSegment{.start = s, .end = s + len(rng), .number = i - 3});
            p.chapters.push_back(chapter(time(rng)));
        }
        p.normalize();
        // A zero-length recording keeps a 0.05 s clip, which the check reports as out of range.
        if (p.sourceDuration > 0) {
            EXPECT_TRUE(p.validationErrors().empty()) << round;
        }
        Project again = p;
        again.normalize();
        EXPECT_EQ(again, p) << round;
    }
}

TEST(Project, ValidationErrorsInTheirFixedOrder) {
    Project p("p", 0.5);
    p.clips = {clip(0, 0.04), clip(0.02, 1)};
    EXPECT_EQ(p.validationErrors(),
              (std::vector<std::string>{"clip 0 too short", "clip 1 out of range", "clip 1 overlaps previous"}));

    Project q("q", 10);
    q.clips.clear();
    q.zooms = {zoom(0, 2), zoom(1, 3)};
    q.masks = {MaskSegment{.start = 0, .end = 2}, MaskSegment{.start = 2, .end = 3}, MaskSegment{.start = 1, .end = 4}};
    q.layouts = {LayoutSegment{.start = 0, .end = 5}, LayoutSegment{.start = 4.9999999999, .end = 6}};
    q.callouts = {CalloutSegment{.start = 5, .end = 6}, CalloutSegment{.start = 0, .end = 1}};
    EXPECT_EQ(q.validationErrors(),
              (std::vector<std::string>{"no clips", "zoom 1 overlaps previous", "mask 2 overlaps previous",
                                        "callout 1 overlaps previous"}));
    EXPECT_TRUE(Project("fine", 10).validationErrors().empty());
}

TEST(Project, EqualityCoversEveryFieldAndNaNIsUnequal) {
    const Project a("a", 10);
    Project b = a;
    EXPECT_EQ(a, b);
    b.hiddenFlags = {1};
    EXPECT_NE(a, b);
    b = a;
    b.transcript = Transcript{};
    EXPECT_NE(a, b);
    b = a;
    b.look.shadow.angle = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(b, b);
}

}  // namespace
}  // namespace qm
