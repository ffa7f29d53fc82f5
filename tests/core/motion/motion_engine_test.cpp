#include "core/motion/motion_engine.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <bit>
#include <cmath>

#include "core/motion/spring.hpp"

#include "test_builders.hpp"

namespace qm {
namespace {

using Kind = CursorEvent::Kind;

CursorEvent move(double t, float x, float y) { return {t, x, y, 0, Kind::move, 0, 0, 0}; }
CursorEvent down(double t, float x, float y) { return {t, x, y, 0, Kind::down, 0, 0, 0}; }
CursorEvent up(double t, float x, float y) { return {t, x, y, 0, Kind::up, 0, 0, 0}; }

ZoomSegment zoomAt(double start, double end, ZoomMode mode, double level = 2, Point2 focus = Point2::center) {
    ZoomSegment z;
    z.start = start;
    z.end = end;
    z.mode = mode;
    z.level = level;
    z.focus = focus;
    return z;
}

// A still cursor at (0.4, 0.6) for the whole recording.
std::vector<CursorEvent> stillCursor(double duration) {
    std::vector<CursorEvent> events;
    for (double t = 0; t <= duration; t += 0.5) events.push_back(move(t, 0.4f, 0.6f));
    return events;
}

std::shared_ptr<const MotionTrack> build(const Project& project, std::vector<CursorEvent> events,
                                         FrameFit fit = {}) {
    auto track = MotionEngine::build(MotionInput{project, CursorLog(std::move(events)), fit});
    EXPECT_TRUE(track);
    return track;
}

// The sample whose time is t (a multiple of 1/120 s).
MotionSample at(const MotionTrack& track, double t) {
    return track.samples().at(static_cast<std::size_t>(std::lround(t * 120)));
}

TEST(MotionEngine, SampleCountCoversTheOutputDuration) {
    Project project("Counts", 1);
    EXPECT_EQ(build(project, {})->samples().size(), 122u);
    project.clips = {clip(2, 2)};  // no output length at all
    EXPECT_EQ(build(project, {})->samples().size(), 2u);
    project.clips = {clip(0, 0.05)};
    EXPECT_EQ(build(project, {})->samples().size(), 8u);
    project.clips = {clip(0, 1), clip(2, 3)};
    project.clips[1].speed = 2;
    const auto track = build(project, {});
    EXPECT_EQ(track->samples().size(), 182u);
    EXPECT_EQ(track->duration(), 1.5);
    EXPECT_EQ(track->key(), MotionKey(project, FrameFit{}));
}

TEST(MotionEngine, StillCursorWithoutZoomsRestsEverywhere) {
    Project project("Still", 3);
    const FrameFit fit{1.5, {1, 1.5}, false};
    const auto track = build(project, stillCursor(3), fit);
    for (const auto& s : track->samples()) {
        ASSERT_FLOAT_EQ(s.camScale, 1.5f);
        ASSERT_EQ(s.camX, 0.4f);
        ASSERT_EQ(s.camY, 0.6f);
        ASSERT_EQ(s.curX, 0.4f);
        ASSERT_EQ(s.curY, 0.6f);
        ASSERT_EQ(s.curAlpha, 1);
        ASSERT_EQ(s.curRotation, 0);
        ASSERT_EQ(s.curScale, 1);
        ASSERT_EQ(s.lensAmount, 0);
    }
}

TEST(MotionEngine, EmptyCursorLogHidesTheCursorButStillZooms) {
    Project project("No cursor", 4);
    project.look.crop = {0.5, 0, 0.5, 1};
    project.zooms = {zoomAt(1, 3, ZoomMode::manual, 2, {0.75, 0.25})};
    const auto track = build(project, {});
    for (const auto& s : track->samples()) {
        ASSERT_EQ(s.curAlpha, 0);
        ASSERT_EQ(s.cursorID, 0);
        ASSERT_EQ(s.curX, 0.0f);  // the recording's centre, crop-normalized
        ASSERT_EQ(s.curY, 0.5f);
    }
    EXPECT_NEAR(at(*track, 2.5).camScale, 2, 1e-3);
    EXPECT_FLOAT_EQ(at(*track, 2.5).camX, 0.5f);  // focus 0.75 normalized across the crop
}

TEST(MotionEngine, ManualZoomJumpsToItsFocusThenOnlyTheScaleAnimates) {
    Project project("Manual", 6);
    project.zooms = {zoomAt(1, 3, ZoomMode::manual, 2, {0.3, 0.7})};
    const auto track = build(project, stillCursor(6));
    EXPECT_FLOAT_EQ(at(*track, 119.0 / 120).camX, 0.4f);
    // The step at 1.0 s enters the zoom: the camera at rest jumps to the focus at once.
    for (double t = 1.0; t < 3.0; t += 1.0 / 120) {
        ASSERT_FLOAT_EQ(at(*track, t).camX, 0.3f) << t;
        ASSERT_FLOAT_EQ(at(*track, t).camY, 0.7f) << t;
    }
    // The scale follows the focused camera spring in log space, two 1/240 s steps a sample.
    Spring scale(0);
    const SpringParameters camera = SpringParameters::screen(ScreenAnimationStyle::focused);
    scale.step(std::log(2.0), camera, 1.0 / 240);
    EXPECT_FLOAT_EQ(at(*track, 1.0).camScale, static_cast<float>(std::exp(scale.x)));
    for (int i = 121; i < 360; ++i) {
        scale.step(std::log(2.0), camera, 1.0 / 240);
        scale.step(std::log(2.0), camera, 1.0 / 240);
        ASSERT_FLOAT_EQ(track->samples()[i].camScale, static_cast<float>(std::exp(scale.x))) << i;
    }
    EXPECT_GT(at(*track, 1.25).camScale, 1.5);
    EXPECT_NEAR(at(*track, 2.9).camScale, 2, 1e-3);
    EXPECT_NEAR(at(*track, 5.9).camScale, 1, 1e-3);  // back at rest after the zoom
}

TEST(MotionEngine, AutoZoomNeedsAClickInsideIt) {
    Project project("Auto", 6);
    project.zooms = {zoomAt(1, 2.5, ZoomMode::automatic), zoomAt(3, 5, ZoomMode::automatic)};
    auto events = stillCursor(6);
    events.push_back(down(3.5, 0.4f, 0.6f));
    events.push_back(up(3.6, 0.4f, 0.6f));
    const auto track = build(project, events);
    // The first zoom holds no click: it never zooms. The second zooms from its start on.
    for (int i = 0; i < 360; ++i) ASSERT_EQ(track->samples()[i].camScale, 1) << i;
    EXPECT_GT(track->samples()[360].camScale, 1);  // the step at 3.0 s enters the zoom
    EXPECT_NEAR(at(*track, 4.9).camScale, 2, 1e-3);
    ASSERT_EQ(track->clicks().size(), 1u);
    EXPECT_EQ(track->clicks()[0], (OutputClick{3.5, 0.4f, 0.6f}));
}

TEST(MotionEngine, ClicksWithinSixtyMillisecondsPullTheCursorOntoThem) {
    Project project("Snap", 3);
    project.look.animation.cursorStyle = CursorAnimationStyle::none;  // the cursor shows each step's aim
    for (const auto& [clickTime, snapped] : {std::pair{1.05, true}, std::pair{1.07, false}}) {
        const auto track = build(project, {move(0, 0.1f, 0.1f), move(1.0, 0.1f, 0.1f), down(clickTime, 0.9f, 0.8f),
                                           move(3, 0.9f, 0.8f)});
        EXPECT_EQ(at(*track, 1.0).curX, snapped ? 0.9f : 0.1f) << clickTime;
        EXPECT_EQ(at(*track, 1.0).curY, snapped ? 0.8f : 0.1f) << clickTime;
    }
}

TEST(MotionEngine, PressesSquashTheCursorUnlessClickEffectsAreOff) {
    Project project("Squash", 4);
    project.clips = {clip(0, 1.9), clip(2.1, 4)};
    auto events = stillCursor(4);
    events.push_back(down(1.0, 0.4f, 0.6f));
    events.push_back(up(1.03, 0.4f, 0.6f));
    events.push_back(down(2.0, 0.4f, 0.6f));  // in the cut: no click, no press
    events.push_back(up(2.5, 0.4f, 0.6f));    // ignored: no press is open
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.t < b.t; });
    const auto track = build(project, events);
    ASSERT_EQ(track->clicks().size(), 1u);
    float lowest = 1;
    for (double t = 1.0; t < 1.3; t += 1.0 / 120) lowest = std::min(lowest, at(*track, t).curScale);
    EXPECT_LT(lowest, 0.95f);
    EXPECT_GT(lowest, 0.82f);
    for (double t = 1.9; t < 3.8; t += 1.0 / 120) ASSERT_NEAR(at(*track, t).curScale, 1, 1e-3) << t;

    project.look.cursor.clickEffect = ClickEffect::none;
    const auto flat = build(project, events);
    for (const auto& s : flat->samples()) ASSERT_EQ(s.curScale, 1);
}

TEST(MotionEngine, IdleCursorFadesOutUntilItMoves) {
    Project project("Idle", 5);
    project.look.cursor.hideWhenIdle = true;
    project.look.cursor.idleDelay = 1;
    // The pointer jumps at 2.0 s (samples half a microsecond apart are not interpolated).
    const auto track = build(project, {move(0, 0.5f, 0.5f), move(1.9999995, 0.5f, 0.5f), move(2.0, 0.6f, 0.5f),
                                       move(5, 0.6f, 0.5f)});
    EXPECT_EQ(at(*track, 0).curAlpha, 1);  // the first step moves nothing
    EXPECT_NEAR(at(*track, 0.1).curAlpha, 0.5, 1e-6);  // fading out from the start: 0.2 s
    EXPECT_EQ(at(*track, 0.25).curAlpha, 0);
    EXPECT_EQ(at(*track, 1.9).curAlpha, 0);
    EXPECT_NEAR(at(*track, 2.0 + 7.0 / 120).curAlpha, 15 / (240 * 0.12), 1e-6);  // fading in: 0.12 s
    EXPECT_EQ(at(*track, 2.2).curAlpha, 1);
    EXPECT_EQ(at(*track, 2.95).curAlpha, 1);
    EXPECT_EQ(at(*track, 3.25).curAlpha, 0);  // idle again one second after the move
}

TEST(MotionEngine, LoopAndStopAtTheEnd) {
    Project project("Ends", 4);
    std::vector<CursorEvent> events = {move(0, 0.2f, 0.3f)};
    for (double t = 0.5; t <= 4; t += 0.01) events.push_back(move(t, static_cast<float>(0.2 + 0.15 * t), 0.3f));
    project.look.cursor.loopPosition = true;
    project.look.cursor.stopAtEnd = true;  // the loop wins
    auto track = build(project, events);
    EXPECT_EQ(track->samples().back().curX, 0.2f);
    EXPECT_EQ(track->samples().back().curY, 0.3f);

    project.look.cursor.loopPosition = false;
    project.look.animation.cursorStyle = CursorAnimationStyle::none;
    track = build(project, events);
    const float frozen = at(*track, 3.5 + 1.0 / 120).curX;
    EXPECT_NEAR(frozen, 0.2 + 0.15 * 3.5, 0.005);
    for (double t = 3.6; t < 4.0; t += 1.0 / 120) ASSERT_EQ(at(*track, t).curX, frozen) << t;
}

TEST(MotionEngine, CutToAFarPositionJumps) {
    Project project("Cut", 4);
    project.clips = {clip(0, 1), clip(3, 4)};
    const auto track = build(project, {move(0, 0.1f, 0.1f), move(1, 0.1f, 0.1f), move(2.9, 0.9f, 0.9f),
                                       move(4, 0.9f, 0.9f)});
    // The look-ahead stops at the clip's end, so the cursor rests on the first position and
    // is on the second one at the first sample of the second clip.
    EXPECT_NEAR(at(*track, 0.99).curX, 0.1, 1e-4);
    EXPECT_EQ(at(*track, 1.0).curX, 0.9f);
}

TEST(MotionEngine, LensZoomMagnifiesAroundTheClick) {
    Project project("Lens", 4);
    ZoomSegment lens = zoomAt(1, 3, ZoomMode::automatic, 3);
    lens.style = ZoomStyle::lens;
    lens.lensSize = 0.3;
    lens.elementRect = Rect2{0.6, 0.6, 0.2, 0.1};
    project.zooms = {lens};
    auto events = stillCursor(4);
    events.push_back(down(1.5, 0.4f, 0.6f));
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.t < b.t; });
    const auto track = build(project, events);
    EXPECT_EQ(at(*track, 0.5).lensAmount, 0);
    const MotionSample& s = at(*track, 2.9);
    EXPECT_NEAR(s.lensAmount, 1, 1e-3);
    EXPECT_FLOAT_EQ(s.lensLevel, 3);
    EXPECT_FLOAT_EQ(s.lensSize, 0.3f);
    // The lens started at the element's centre, then followed the cursor to within 0.02.
    EXPECT_NEAR(s.lensX, 0.42, 1e-3);
    EXPECT_NEAR(s.lensY, 0.62, 1e-3);
    EXPECT_FLOAT_EQ(s.camScale, 1);
}

// A rich input: every option that changes the simulation, over `length` seconds.
MotionInput richInput(double length = 60) {
    Project project("Rich", length);
    const double k = length / 60;
    project.clips = {clip(0, 20 * k), clip(22 * k, 40 * k), clip(40 * k, 60 * k)};
    project.clips[1].speed = 1.5;
    project.clips[2].directCursor = true;
    project.look.cursor.removeShakes = true;
    project.look.cursor.rotateWhileMoving = true;
    project.look.cursor.loopPosition = true;
    project.look.cursor.hideWhenIdle = true;
    project.zooms = {zoomAt(2, 6, ZoomMode::automatic), zoomAt(10, 14, ZoomMode::manual, 3, {0.2, 0.8}),
                     zoomAt(30, 36, ZoomMode::automatic), zoomAt(45, 50, ZoomMode::automatic, 2.5)};
    project.zooms[2].style = ZoomStyle::lens;
    project.zooms[3].instant = true;
    std::vector<CursorEvent> events;
    for (int i = 0; i < static_cast<int>(length * 120); ++i) {
        const double t = i / 120.0;
        const auto x = static_cast<float>(0.5 + 0.4 * std::sin(t * 0.7) + 0.003 * std::sin(t * 50));
        const auto y = static_cast<float>(0.5 + 0.3 * std::cos(t * 0.4));
        events.push_back({t, x, y, static_cast<std::uint16_t>((i / 500) % 3), Kind::move, 0, 0, 0});
        if (i % 600 == 300) events.push_back({t, x, y, 0, Kind::down, 0, 0, 0});
        if (i % 600 == 310) events.push_back({t, x, y, 0, Kind::up, 0, 0, 0});
    }
    return MotionInput{project, CursorLog(std::move(events)), FrameFit{1.2, {1, 1.2}, true}};
}

bool bitIdentical(const MotionSample& a, const MotionSample& b) {
    const float fa[] = {a.camScale, a.camX, a.camY, a.curX, a.curY, a.curAlpha, a.curRotation,
                        a.curScale, a.lensAmount, a.lensX, a.lensY, a.lensLevel, a.lensSize};
    const float fb[] = {b.camScale, b.camX, b.camY, b.curX, b.curY, b.curAlpha, b.curRotation,
                        b.curScale, b.lensAmount, b.lensX, b.lensY, b.lensLevel, b.lensSize};
    for (std::size_t i = 0; i < std::size(fa); ++i)
        if (std::bit_cast<std::uint32_t>(fa[i]) != std::bit_cast<std::uint32_t>(fb[i]) || std::isnan(fa[i]))
            return false;
    return a.cursorID == b.cursorID;
}

TEST(MotionEngine, BuildIsBitIdenticalWhenRunTwice) {
    const MotionInput input = richInput();
    const auto first = MotionEngine::build(input);
    const auto second = MotionEngine::build(input);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->samples().size(), second->samples().size());
    for (std::size_t i = 0; i < first->samples().size(); ++i)
        ASSERT_TRUE(bitIdentical(first->samples()[i], second->samples()[i])) << i;
    EXPECT_EQ(first->clicks(), second->clicks());
    // The options all did something.
    bool tilted = false, lensed = false, zoomed = false;
    for (const auto& s : first->samples()) {
        tilted |= s.curRotation != 0;
        lensed |= s.lensAmount > 0.5f;
        zoomed |= s.camScale > 2.5f;
    }
    EXPECT_TRUE(tilted && lensed && zoomed);
}

// Runs fn with the process allowed only the first `count` of the cores it may use now (all
// of them when it has fewer).
template <typename Fn>
auto onCores(int count, const Fn& fn) {
    cpu_set_t cores;
    EXPECT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (!CPU_ISSET(cpu, &cores)) continue;
        CPU_SET(cpu, &some);
        ++taken;
    }
    EXPECT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    auto result = fn();
    EXPECT_EQ(sched_setaffinity(0, sizeof cores, &cores), 0);
    return result;
}

TEST(MotionEngine, ALongTakeGivesTheSameBitsOnOneCoreAsOnSeveral) {
    // A long take's shake filter and directed path are made on threads beside the simulation,
    // in parts that guess where they start, and its camera (and, given a third core, the
    // cursor's lookups) are simulated on threads of their own; on one core everything is made
    // the plain way, one step after the other.
    const MotionInput input = richInput(12 * 60);
    const auto single = onCores(1, [&] { return MotionEngine::build(input); });
    ASSERT_TRUE(single);
    for (const int cores : {2, 3, CPU_SETSIZE}) {
        const auto several = onCores(cores, [&] { return MotionEngine::build(input); });
        ASSERT_TRUE(several) << cores;
        ASSERT_EQ(several->samples().size(), single->samples().size()) << cores;
        for (std::size_t i = 0; i < single->samples().size(); ++i)
            ASSERT_TRUE(bitIdentical(several->samples()[i], single->samples()[i])) << cores << " cores, sample " << i;
        EXPECT_EQ(several->clicks(), single->clicks()) << cores;
    }
}

TEST(MotionEngine, CancellationYieldsNothing) {
    const MotionInput input = richInput();
    int calls = 0;
    EXPECT_EQ(MotionEngine::build(input, [&] { return ++calls > 0; }), nullptr);
    EXPECT_EQ(calls, 1);
    calls = 0;
    EXPECT_EQ(MotionEngine::build(input, [&] { return ++calls == 2; }), nullptr);
    EXPECT_EQ(calls, 2);
    calls = 0;
    const auto track = MotionEngine::build(input, [&] { return ++calls > 1000; });
    ASSERT_TRUE(track);
    EXPECT_EQ(calls, static_cast<int>((track->samples().size() + 4095) / 4096));
    // A long take, simulated on several threads, stops as soon and leaves none behind.
    const MotionInput longInput = richInput(12 * 60);
    for (const int stop : {1, 2, 10}) {
        calls = 0;
        EXPECT_EQ(MotionEngine::build(longInput, [&] { return ++calls == stop; }), nullptr) << stop;
        EXPECT_EQ(calls, stop);
    }
}

}  // namespace
}  // namespace qm
