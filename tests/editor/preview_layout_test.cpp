// The preview's geometry and the transport's small rules.
#include <gtest/gtest.h>

#include "editor/preview_layout.hpp"

namespace qm {
namespace {

using namespace PreviewLayout;

TEST(PreviewFitTest, CanvasAndDrawableFollowTheViewAndTheDisplay) {
    struct Case {
        double w, h, aspect, scale;
        PreviewRect canvas;
        int dw, dh;
    };
    const Case cases[] = {
        {1000, 600, 16.0 / 9.0, 2, {4, 21, 992, 558}, 1984, 1116},
        // 39.75 … 1160.25 is made whole outward; the 3984-pixel side is capped at 2560.
        {2000, 1200, 16.0 / 9.0, 2, {4, 39, 1992, 1122}, 2560, 1440},
        {800, 800, 0.5625, 1, {221, 4, 1, 792}, 0, 0},  // filled below
    };
    for (const Case& c : cases) {
        auto fitted = fit(c.w, c.h, c.aspect, c.scale);
        ASSERT_TRUE(fitted);
        if (c.dw == 0) {
            // A tall canvas in a square view: the height fills and the width is centred.
            EXPECT_EQ(fitted->canvas.height, 792);
            EXPECT_EQ(fitted->canvas.y, 4);
            EXPECT_NEAR(fitted->canvas.x + fitted->canvas.width / 2, 400, 1);
            continue;
        }
        EXPECT_EQ(fitted->canvas, c.canvas) << c.w << "x" << c.h;
        EXPECT_EQ(fitted->drawableWidth, c.dw);
        EXPECT_EQ(fitted->drawableHeight, c.dh);
    }
}

TEST(PreviewFitTest, TinyViewsAndCanvases) {
    EXPECT_FALSE(fit(18, 600, 16.0 / 9.0, 2)) << "10 points left after the inset";
    EXPECT_TRUE(fit(19, 600, 16.0 / 9.0, 2));
    // A canvas whose pixels truncate to 0, 1 or 3 gets a side of 2; odd sides go down to even.
    auto thin = fit(600, 19, 200, 0.1);
    ASSERT_TRUE(thin);
    EXPECT_EQ(thin->drawableHeight, 2);
    auto odd = fit(1000, 600, 16.0 / 9.0, 1.001);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->drawableWidth % 2, 0);
    EXPECT_EQ(odd->drawableHeight % 2, 0);
}

TEST(PreviewLayoutTest, CanvasAspectOfEachMode) {
    Project project;
    const Size2 source{1920, 1200};
    struct Case {
        AspectMode mode;
        double aspect;
    };
    for (const Case& c : {Case{AspectMode::wide, 16.0 / 9.0}, Case{AspectMode::vertical, 0.5625},
                          Case{AspectMode::square, 1}, Case{AspectMode::classic, 4.0 / 3.0},
                          Case{AspectMode::tall, 0.75}, Case{AspectMode::automatic, 1.6}}) {
        project.look.aspect = c.mode;
        EXPECT_DOUBLE_EQ(canvasAspect(project, source), c.aspect);
    }
    project.look.crop = Rect2{0, 0, 0.5, 0};
    EXPECT_DOUBLE_EQ(canvasAspect(project, source), 16.0 / 9.0) << "a crop of zero height";
}

TEST(PreviewLayoutTest, StillSizes) {
    Project wide;
    wide.look.aspect = AspectMode::wide;
    const Size2 full{1920, 1080};
    EXPECT_EQ(stillSize(wide, 16.0 / 9.0, full, 640), (StillSize{640, 360}));
    EXPECT_EQ(stillSize(wide, 16.0 / 9.0, full, 4000), (StillSize{1920, 1080}));
    EXPECT_EQ(stillSize(wide, 16.0 / 9.0, full, std::nullopt), (StillSize{1920, 1080}));
    Project tall = wide;
    tall.look.aspect = AspectMode::vertical;
    EXPECT_EQ(stillSize(tall, 16.0 / 9.0, full, 640), (StillSize{640, 1136}));
    EXPECT_EQ(stillShortSide({3840, 2160}, Rect2::unit), 1080);
    EXPECT_EQ(stillShortSide({640, 400}, Rect2::unit), 400);
    EXPECT_EQ(stillShortSide({500, 300}, Rect2::unit), 360);
}

Project twoClipsAndZooms() {
    // Source 0–5 and 8–12 kept: output 0–5 and 5–9.
    Project project;
    Clip a, b;
    a.sourceStart = 0;
    a.sourceEnd = 5;
    b.sourceStart = 8;
    b.sourceEnd = 12;
    project.clips = {a, b};
    ZoomSegment inside, acrossCut, removed, boundary;
    inside.start = 1;
    inside.end = 2;
    inside.isEnabled = false;  // disabled zooms count as well
    acrossCut.start = 4;
    acrossCut.end = 9;  // output 4 … 6
    removed.start = 5.5;
    removed.end = 7;  // wholly cut away
    boundary.start = 8;
    boundary.end = 10;  // output 5 … 7, 5 being a clip boundary as well
    project.zooms = {inside, acrossCut, removed, boundary};
    return project;
}

TEST(EditPointsTest, ClipBoundariesAndZoomSpans) {
    EXPECT_EQ(editPoints(twoClipsAndZooms()), (std::vector<double>{0, 1, 2, 4, 5, 6, 7, 9}));
    Project empty;
    empty.clips.clear();
    EXPECT_EQ(editPoints(empty), std::vector<double>{0}) << "no clips: the single point 0";
}

TEST(EditPointsTest, JumpsSkipPointsNearThePlayhead) {
    const std::vector<double> points{0, 2.97, 3.03, 5};
    struct Case {
        double t;
        bool forward;
        double target;
    };
    for (const Case& c : {Case{3.0, true, 5}, Case{3.0, false, 0}, Case{0.03, false, 0}, Case{4.96, true, 6},
                          Case{5.5, true, 6}, Case{1, true, 2.97}}) {
        EXPECT_DOUBLE_EQ(jumpTarget(points, c.t, 6, c.forward), c.target) << c.t << (c.forward ? " next" : " prev");
    }
    EXPECT_EQ(jumpTarget({0}, 0, 4, true), 4);
}

TEST(EditorViewRulesTest, TimelineHeightCompactToolbarAndRateLabel) {
    EXPECT_EQ(timelineHeight(0), 164);
    EXPECT_EQ(timelineHeight(1), 206);
    EXPECT_EQ(timelineHeight(4), 332);
    EXPECT_TRUE(isCompactToolbar(1359));
    EXPECT_FALSE(isCompactToolbar(1360));
    EXPECT_EQ(rateLabel(1), "1×");
    EXPECT_EQ(rateLabel(2), "2×");
    EXPECT_EQ(rateLabel(0.5), "0.5×");
    EXPECT_EQ(rateLabel(1.5), "1.5×");
}

}  // namespace
}  // namespace qm
