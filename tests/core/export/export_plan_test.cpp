#include "core/export/export_plan.hpp"

#include <gtest/gtest.h>

#include "core/export/export_error.hpp"
#include "core/export/export_progress.hpp"
#include "core/export/export_timing.hpp"

namespace qm {
namespace {

LookSettings look(AspectMode aspect, Rect2 crop = Rect2::unit) {
    LookSettings l;
    l.aspect = aspect;
    l.crop = crop;
    return l;
}

ExportSettings video(ExportResolution resolution, std::int64_t fps = 60, ExportCodec codec = ExportCodec::h264) {
    ExportSettings s;
    s.resolution = resolution;
    s.fps = fps;
    s.codec = codec;
    return s;
}

TEST(ExportPlan, TenSecondsOf1080p60High) {
    const auto plan = planExport(look(AspectMode::wide), 10, {1920, 1080}, video(ExportResolution::p1080));
    EXPECT_EQ(plan.canvas, (Size2{1920, 1080}));
    EXPECT_EQ(plan.fps, 60);
    EXPECT_EQ(plan.frameCount, 600);
    EXPECT_EQ(plan.bitrate, 13'685'760);
    EXPECT_EQ(plan.estimatedBytes, 12'733'256);  // the calibrated share of the rate, and the sound
    EXPECT_EQ(plan.codec, ExportCodec::h264);
    EXPECT_FALSE(plan.forcedHEVC);
}

TEST(ExportPlan, LargeCanvasesForceHevcThenAreCapped) {
    struct Case {
        AspectMode aspect;
        Rect2 crop;
        Size2 pixels;
        ExportResolution resolution;
        ExportCodec codec;
        Size2 canvas;
        ExportCodec planned;
        bool forced;
    };
    const std::vector<Case> cases = {
        {AspectMode::vertical, Rect2::unit, {1920, 1080}, ExportResolution::p2160, ExportCodec::h264, {2160, 3840},
         ExportCodec::hevc, true},
        {AspectMode::vertical, Rect2::unit, {1920, 1080}, ExportResolution::p2160, ExportCodec::hevc, {2160, 3840},
         ExportCodec::hevc, false},
        {AspectMode::square, Rect2::unit, {6000, 1000}, ExportResolution::source, ExportCodec::h264, {6000, 6000},
         ExportCodec::hevc, true},
        {AspectMode::square, Rect2::unit, {10000, 2000}, ExportResolution::source, ExportCodec::h264, {8192, 8192},
         ExportCodec::hevc, true},
        {AspectMode::automatic, {0, 0, 1, 0}, {1920, 1080}, ExportResolution::source, ExportCodec::h264, {2, 2},
         ExportCodec::h264, false},
        {AspectMode::automatic, {0, 0, 1, 0}, {1920, 1080}, ExportResolution::p720, ExportCodec::h264, {1280, 720},
         ExportCodec::h264, false},
    };
    for (const auto& c : cases) {
        const auto plan = planExport(look(c.aspect, c.crop), 5, c.pixels, video(c.resolution, 30, c.codec));
        EXPECT_EQ(plan.canvas, c.canvas) << c.canvas.width;
        EXPECT_EQ(plan.codec, c.planned) << c.canvas.width;
        EXPECT_EQ(plan.forcedHEVC, c.forced) << c.canvas.width;
    }
}

TEST(ExportPlan, EmptyProjectStillPlansOneFrame) {
    const auto plan = planExport(look(AspectMode::wide), 0, {640, 360}, video(ExportResolution::p720, 30));
    EXPECT_EQ(plan.frameCount, 1);
    EXPECT_GE(plan.estimatedBytes, 1);
    EXPECT_EQ(plan.bitrate >= 1'000'000, true);
    const auto tiny = planExport(look(AspectMode::wide, {0, 0, 0.001, 0.001}), 0, {640, 360},
                                 video(ExportResolution::source, 1));
    EXPECT_EQ(tiny.bitrate, 1'000'000);
}

TEST(ExportPlan, GifUsesItsOwnSizeAndRateAndKeepsTheCodec) {
    ExportSettings s;
    s.format = ExportFormat::gif;
    s.gifLongSide = 1500;
    s.gifFPS = 15;
    s.codec = ExportCodec::hevc;
    const auto plan = planExport(look(AspectMode::wide), 2, {1920, 1080}, s);
    EXPECT_EQ(plan.canvas, (Size2{1080, 606}));
    EXPECT_EQ(plan.fps, 15);
    EXPECT_EQ(plan.frameCount, 30);
    EXPECT_EQ(plan.codec, ExportCodec::hevc);
    EXPECT_FALSE(plan.forcedHEVC);
    EXPECT_EQ(plan.estimatedBytes, 639'903);  // the calibrated bytes per pixel and frame
}

TEST(ExportPlan, FrameRatesBelowOneAreRaisedBeforeUse) {
    for (std::int64_t bad : {0, -5}) {
        auto mp4 = video(ExportResolution::p720, bad);
        const auto plan = planExport(look(AspectMode::wide), 3, {1280, 720}, mp4);
        EXPECT_EQ(plan.fps, 1);
        EXPECT_EQ(plan.frameCount, 3);
        ExportSettings gif;
        gif.format = ExportFormat::gif;
        gif.gifFPS = bad;
        EXPECT_EQ(planExport(look(AspectMode::wide), 3, {1280, 720}, gif).fps, 1);
    }
    EXPECT_EQ(exportFrameRate(video(ExportResolution::p720, 100000)), 240);
}

TEST(ExportProgress, VideoReportsFirstAndLastOfAQuickRun) {
    VideoProgressMeter meter(10, 0.0);
    std::vector<ExportProgress> reports;
    for (int i = 0; i < 10; ++i) {
        if (auto p = meter.frameWritten(i, 0.005 * (i + 1))) reports.push_back(*p);
    }
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].framesDone, 1);
    EXPECT_DOUBLE_EQ(reports[0].framesPerSecond, 200.0);
    EXPECT_DOUBLE_EQ(reports[1].fraction, 1.0);
    EXPECT_DOUBLE_EQ(reports[1].secondsRemaining, 0.0);
    EXPECT_DOUBLE_EQ(reports[1].framesPerSecond, 0.8 * 200 + 0.2 * 200);
}

TEST(ExportProgress, GifReportsThePlainAverage) {
    const auto p = gifProgress(4, 20, 1.0);
    EXPECT_EQ(p.framesDone, 5);
    EXPECT_DOUBLE_EQ(p.fraction, 0.25);
    EXPECT_DOUBLE_EQ(p.framesPerSecond, 5.0);
    EXPECT_DOUBLE_EQ(p.secondsRemaining, 3.0);
}

TEST(ExportTiming, GifDelaysCarryTheRoundingRemainder) {
    GifDelayRounder r;
    std::vector<double> delays;
    for (int i = 0; i < 6; ++i) delays.push_back(r.delayFor(1.0 / 15));
    const std::vector<double> expected = {0.07, 0.06, 0.07, 0.07, 0.06, 0.07};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(delays[i], expected[i], 1e-12) << i;
    GifDelayRounder three;
    EXPECT_NEAR(three.delayFor(3.0 / 15), 0.2, 1e-12);
    // At 60 frames a second each distinct frame takes the 0.02 s minimum and the remainder
    // goes negative, shortening a later long frame.
    GifDelayRounder fast;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(fast.delayFor(1.0 / 60), 0.02, 1e-12);
    EXPECT_LT(fast.remainder(), -0.009);
    EXPECT_NEAR(fast.delayFor(1.0), 0.99, 1e-12);
}

TEST(ExportTiming, ChaptersLastUntilTheNextAtLeastATenth) {
    const auto chapters = exportChapters({{0, "Intro"}, {5, "Middle"}, {5.05, "Quick"}, {9, ""}}, 12);
    ASSERT_EQ(chapters.size(), 4u);
    EXPECT_DOUBLE_EQ(chapters[0].duration, 5);
    EXPECT_DOUBLE_EQ(chapters[1].duration, 0.1);
    EXPECT_NEAR(chapters[2].duration, 3.95, 1e-12);
    EXPECT_DOUBLE_EQ(chapters[3].duration, 3);
    EXPECT_EQ(chapters[3].title, "");
}

TEST(ExportTiming, LongChapterTitlesAreCutToWholeCharacters) {
    EXPECT_EQ(storableChapterTitle(std::string(1500, 'a')).size(), 1000u);
    // A character of "e" with 40 combining accents is 81 bytes: 1000 of them do not fit the
    // 16-bit length, so the title keeps as many whole characters as fit.
    std::string heavy = "e";
    for (int i = 0; i < 40; ++i) heavy += "\xCC\x81";
    std::string many;
    for (int i = 0; i < 1000; ++i) many += heavy;
    const auto cut = storableChapterTitle(many);
    EXPECT_LE(cut.size(), 65535u);
    EXPECT_EQ(cut.size() % heavy.size(), 0u);
    EXPECT_GT(cut.size(), 65535u - heavy.size());
}

TEST(ExportError, SentencesAndKinds) {
    EXPECT_STREQ(ExportError::writerFailed("No pixel buffer pool.").what(), "Export failed: No pixel buffer pool.");
    EXPECT_EQ(ExportError::writerFailed("x").message(), "x");
    EXPECT_STREQ(ExportError::cancelled().what(), "Export was cancelled.");
    EXPECT_EQ(ExportError::gpuUnavailable().kind(), ExportError::Kind::gpuUnavailable);
}

}  // namespace
}  // namespace qm
