#include "core/motion/cursor_path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace qm {
namespace {

using Kind = CursorEvent::Kind;

CursorPath pathOf(const std::vector<std::tuple<double, float, float>>& samples) {
    CursorPath p;
    for (const auto& [t, x, y] : samples) {
        p.times.push_back(t);
        p.xs.push_back(x);
        p.ys.push_back(y);
        p.ids.push_back(0);
    }
    return p;
}

CursorPath withIds(const std::vector<double>& times, const std::vector<std::uint16_t>& ids) {
    CursorPath p;
    p.times = times;
    p.xs.assign(times.size(), 0.5f);
    p.ys.assign(times.size(), 0.5f);
    p.ids = ids;
    return p;
}

TEST(CursorPath, MadeFromEventsOfEveryKind) {
    const CursorPath p({{1, 0.1f, 0.2f, 3, Kind::move, 0, 0, 0},
                        {2, 0.3f, 0.4f, 4, Kind::down, 0, 0, 0},
                        {3, 0.5f, 0.6f, 5, Kind::scroll, 0, 1, 1}});
    EXPECT_EQ(p.times, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(p.xs, (std::vector<float>{0.1f, 0.3f, 0.5f}));
    EXPECT_EQ(p.ids, (std::vector<std::uint16_t>{3, 4, 5}));
    EXPECT_TRUE(CursorPath().isEmpty());
}

TEST(CursorPath, IndexIsTheSameForEveryHint) {
    // Long enough that the forward probe runs out of budget and falls back to bisection;
    // with repeated times, where the last sample sharing a time wins.
    std::vector<double> times;
    std::mt19937 random(7);
    double t = 0;
    for (int i = 0; i < 400; ++i) {
        if (random() % 5 != 0) t += 0.01 * static_cast<double>(random() % 4);
        times.push_back(t);
    }
    const auto p = withIds(times, std::vector<std::uint16_t>(times.size(), 0));
    const std::int64_t hints[] = {std::numeric_limits<std::int64_t>::min(), -5, 0, 1, 57, 199, 398, 399, 400,
                                  std::numeric_limits<std::int64_t>::max()};
    for (double q = -0.5; q < t + 0.5; q += 0.0037) {
        const auto expected = q < times[0] ? 0
                                           : static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), q) -
                                                                      times.begin() - 1);
        for (std::int64_t hint : hints) {
            std::int64_t h = hint;
            ASSERT_EQ(p.indexAt(q, h), expected) << "t " << q << " hint " << hint;
            EXPECT_EQ(h, static_cast<std::int64_t>(expected));
        }
    }
    // Exact sample times, walking forward with one carried hint.
    std::int64_t h = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const auto last = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), times[i]) - times.begin() - 1);
        EXPECT_EQ(p.indexAt(times[i], h), last);
    }
    std::int64_t untouched = 42;
    EXPECT_EQ(CursorPath().indexAt(1, untouched), 0u);
    EXPECT_EQ(untouched, 42);
    std::int64_t nanHint = 3;
    EXPECT_LT(p.indexAt(std::numeric_limits<double>::quiet_NaN(), nanHint), times.size());
}

TEST(CursorPath, PositionInterpolatesInsideAndHoldsOutside) {
    std::int64_t h = 0;
    EXPECT_EQ(CursorPath().positionAt(3, h), (Point2{0.5, 0.5}));
    const auto one = pathOf({{1, 0.25f, 0.75f}});
    for (double t : {-1.0, 1.0, 5.0}) EXPECT_EQ(one.positionAt(t, h), (Point2{0.25, 0.75}));

    const auto p = pathOf({{1, 0.2f, 0.4f}, {2, 0.6f, 0.0f}, {2.0000005, 0.9f, 0.9f}, {3, 1.0f, 1.0f}});
    EXPECT_EQ(p.positionAt(0, h), (Point2{0.2f, 0.4f}));
    EXPECT_EQ(p.positionAt(9, h), (Point2{1.0f, 1.0f}));
    const Point2 mid = p.positionAt(1.5, h);
    // Interpolated in 64 bits from the stored 32-bit values.
    EXPECT_EQ(mid.x, double{0.2f} + (double{0.6f} - double{0.2f}) * 0.5);
    EXPECT_EQ(mid.y, double{0.4f} + (0.0 - double{0.4f}) * 0.5);
    // Samples half a microsecond apart: no interpolation between them.
    EXPECT_EQ(p.positionAt(2.0000002, h), (Point2{0.6f, 0.0f}));
}

TEST(CursorPath, RemovingShakesSmoothsWithoutShiftingInTime) {
    const auto two = pathOf({{0, 0.1f, 0.1f}, {1, 0.9f, 0.9f}});
    EXPECT_EQ(two.removingShakes(1.2, 0.02, 1), two);

    const auto still = pathOf({{0, 0.3f, 0.7f}, {0.5, 0.3f, 0.7f}, {0.5, 0.3f, 0.7f}, {1, 0.3f, 0.7f}});
    EXPECT_EQ(still.removingShakes(1.2, 0.02, 1), still);

    // Jitter around a symmetric bump: the result is calmer and, because the forward and
    // backward passes are averaged, just as symmetric as the input.
    std::vector<std::tuple<double, float, float>> samples;
    const int n = 241;
    for (int i = 0; i < n; ++i) {
        const int k = std::min(i, n - 1 - i);
        const float jitter = (k % 2 == 0 ? 0.004f : -0.004f);
        samples.emplace_back(i / 120.0, 0.5f + jitter + (k > 100 ? 0.1f : 0.0f), 0.5f);
    }
    const auto noisy = pathOf(samples);
    const auto smooth = noisy.removingShakes(1.2, 0.02, 1);
    ASSERT_EQ(smooth.size(), noisy.size());
    EXPECT_EQ(smooth.times, noisy.times);
    EXPECT_EQ(smooth.ids, noisy.ids);
    double roughIn = 0, roughOut = 0;
    for (int i = 1; i < n; ++i) {
        roughIn += std::abs(noisy.xs[i] - noisy.xs[i - 1]);
        roughOut += std::abs(smooth.xs[i] - smooth.xs[i - 1]);
        EXPECT_NEAR(smooth.xs[i], smooth.xs[n - 1 - i], 1e-5) << i;
    }
    EXPECT_LT(roughOut, roughIn / 4);
    // Two samples at one time are filtered with a 1 ms step, never a division by zero.
    const auto same = pathOf({{0, 0.1f, 0.1f}, {0, 0.9f, 0.9f}, {1, 0.5f, 0.5f}}).removingShakes(1.2, 0.02, 1);
    for (float x : same.xs) EXPECT_TRUE(std::isfinite(x));
}

// The filter as written down: one column, a whole forward pass, a whole backward pass, then
// the mean of the two at every sample.
std::vector<float> plainZeroPhaseOneEuro(const std::vector<double>& times, const std::vector<float>& column,
                                         double minCutoff, double beta, double dCutoff) {
    const std::size_t n = column.size();
    auto pass = [&](bool forward) {
        std::vector<double> out(n);
        std::size_t p = forward ? 0 : n - 1;
        double filtered = column[p], derivative = 0;
        out[p] = filtered;
        for (std::size_t k = 1; k < n; ++k) {
            const std::size_t i = forward ? k : n - 1 - k;
            const double dt = std::max(0.001, std::abs(times[i] - times[p]));
            const double rd = 2 * std::numbers::pi * dCutoff * dt;
            const double ad = rd / (rd + 1);
            derivative = derivative * (1 - ad) + (column[i] - filtered) / dt * ad;
            const double r = 2 * std::numbers::pi * (minCutoff + beta * 100 * std::abs(derivative)) * dt;
            const double a = r / (r + 1);
            filtered = a * column[i] + (1 - a) * filtered;
            out[i] = filtered;
            p = i;
        }
        return out;
    };
    const auto forward = pass(true), backward = pass(false);
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>((forward[i] + backward[i]) / 2);
    return out;
}

TEST(CursorPath, RemovingShakesGivesExactlyThePlainTwoPassFilter) {
    // Odd and even lengths (the passes meet on a sample or between two), repeated and uneven
    // times, jumps and long rests, and other filter settings.
    struct Case {
        const char* name;
        std::size_t n;
        double minCutoff, beta, dCutoff;
    };
    const Case cases[] = {{"three", 3, 1.2, 0.02, 1}, {"four", 4, 1.2, 0.02, 1},   {"five", 5, 1.2, 0.02, 1},
                          {"long odd", 2001, 1.2, 0.02, 1}, {"long even", 2000, 0.5, 0.3, 2},
                          {"stiff", 777, 8, 0, 0.2}};
    std::mt19937 random(7);
    for (const Case& c : cases) {
        std::vector<std::tuple<double, float, float>> samples;
        double t = 0;
        for (std::size_t i = 0; i < c.n; ++i) {
            const auto roll = random() % 10;
            t += roll == 0 ? 0.0 : roll == 1 ? 0.7 : (1 + roll) / 240.0;
            const float jump = (i / 50) % 2 ? 0.3f : 0.0f;
            samples.emplace_back(t, jump + static_cast<float>(random() % 1000) / 4000.0f,
                                 static_cast<float>(std::sin(t)) * 0.4f + 0.5f);
        }
        const auto path = pathOf(samples);
        const auto smooth = path.removingShakes(c.minCutoff, c.beta, c.dCutoff);
        EXPECT_EQ(smooth.xs, plainZeroPhaseOneEuro(path.times, path.xs, c.minCutoff, c.beta, c.dCutoff)) << c.name;
        EXPECT_EQ(smooth.ys, plainZeroPhaseOneEuro(path.times, path.ys, c.minCutoff, c.beta, c.dCutoff)) << c.name;
        EXPECT_EQ(smooth.times, path.times) << c.name;
        // Smoothing a path that is dropped afterwards gives the same path.
        EXPECT_EQ(CursorPath(path).removingShakes(c.minCutoff, c.beta, c.dCutoff), smooth) << c.name;
    }
}

TEST(CursorPath, RemovingShakesInPartsGivesTheSameBitsForAnyCut) {
    // A long jittery path with jumps and rests: the parts' warmed-up starts match the whole
    // passes' states after a long warm-up and miss them after a short one (those parts are
    // filtered again); either way the result is the plain filter's.
    std::mt19937 random(11);
    std::vector<std::tuple<double, float, float>> samples;
    double t = 0;
    for (std::size_t i = 0; i < 30001; ++i) {
        t += random() % 20 == 0 ? 0.0 : 1 / 120.0;
        const bool resting = (i / 3000) % 3 == 2;
        const float jump = (i / 7000) % 2 ? 0.3f : 0.0f;
        samples.emplace_back(t, resting ? 0.25f : jump + static_cast<float>(random() % 1000) / 8000.0f,
                             static_cast<float>(std::sin(t)) * 0.4f + 0.5f);
    }
    const auto path = pathOf(samples);
    const auto xs = plainZeroPhaseOneEuro(path.times, path.xs, 1.2, 0.02, 1);
    const auto ys = plainZeroPhaseOneEuro(path.times, path.ys, 1.2, 0.02, 1);
    const struct {
        int parts;
        std::size_t warmUp;
    } cuts[] = {{1, 0}, {2, 8192}, {4, 8192}, {5, 3}, {7, 0}, {3, 40000}, {64, 10}};
    for (const auto& cut : cuts) {
        const auto smooth = CursorPath(path).removingShakesInParts(1.2, 0.02, 1, cut.parts, cut.warmUp);
        EXPECT_EQ(smooth.xs, xs) << cut.parts << " parts, warm-up " << cut.warmUp;
        EXPECT_EQ(smooth.ys, ys) << cut.parts << " parts, warm-up " << cut.warmUp;
        EXPECT_EQ(smooth.times, path.times);
    }
    EXPECT_EQ(CursorPath(path).removingShakes(1.2, 0.02, 1).xs, xs);
    // More parts than samples.
    const auto few = pathOf({{0, 0.1f, 0.2f}, {0.01, 0.4f, 0.1f}, {0.02, 0.3f, 0.3f}, {0.5, 0.9f, 0.8f}});
    EXPECT_EQ(CursorPath(few).removingShakesInParts(1.2, 0.02, 1, 9, 1), few.removingShakes(1.2, 0.02, 1));
}

TEST(PathPreparation, GivesThePlainPathsToAReaderThatFollows) {
    // Fifteen minutes of a jittery pointer that rests now and then, with a click every 4 s: the
    // filter runs in three parts, the third going on from where the thread left the second.
    std::mt19937 random(3);
    std::vector<std::tuple<double, float, float>> samples;
    std::vector<CursorPath::Anchor> anchors;
    for (int i = 0; i < 15 * 60 * 120; ++i) {
        const double t = i / 120.0;
        const bool resting = (i / 900) % 4 == 3;
        const float x = resting ? 0.3f : static_cast<float>(0.5 + 0.3 * std::sin(t * 0.4)) + (random() % 100) / 20000.0f;
        const float y = resting ? 0.6f : static_cast<float>(0.5 + 0.2 * std::cos(t * 0.3)) + (random() % 100) / 20000.0f;
        samples.emplace_back(t, x, y);
        if (i % 480 == 200) anchors.push_back({t, x, y});
    }
    const auto recorded = pathOf(samples);
    const auto plain = CursorPath(recorded).removingShakesInParts(1.2, 0.02, 1, 1, 0);
    const auto plainDirected = plain.directed(anchors, 120);
    using Shakes = PathPreparation::ShakeSettings;

    CursorPath path = recorded, directed;
    {
        PathPreparation preparation(path, Shakes{1.2, 0.02, 1}, &directed, anchors, 120);
        // What the reader may read is already final.
        for (double t = 0; t < 900; t += 47) {
            preparation.waitUntil(t);
            for (std::size_t i = 0; i < path.size() && path.times[i] <= t; i += 7) {
                ASSERT_EQ(path.xs[i], plain.xs[i]) << t;
                ASSERT_EQ(path.ys[i], plain.ys[i]) << t;
            }
            for (std::size_t j = 0; j < plainDirected.size() && plainDirected.times[j] <= t; j += 7) {
                ASSERT_EQ(directed.times[j], plainDirected.times[j]) << t;
                ASSERT_EQ(directed.xs[j], plainDirected.xs[j]) << t;
                ASSERT_EQ(directed.ids[j], plainDirected.ids[j]) << t;
            }
        }
        EXPECT_TRUE(preparation.finish());
    }
    EXPECT_EQ(path, plain);
    EXPECT_EQ(directed, plainDirected);

    // Warm-ups too short to forget where they started: the parts guess wrong, and finish says so.
    path = recorded;
    EXPECT_FALSE(PathPreparation(path, Shakes{1.2, 0.02, 1, 1}, nullptr, {}, 120).finish());

    // Only a directed path, and a directed path without anchors (the recorded path itself).
    path = recorded;
    {
        PathPreparation preparation(path, std::nullopt, &directed, anchors, 120);
        EXPECT_TRUE(preparation.finish());
    }
    EXPECT_EQ(path, recorded);
    EXPECT_EQ(directed, recorded.directed(anchors, 120));
    {
        PathPreparation preparation(path, Shakes{1.2, 0.02, 1}, &directed, {}, 120);
        EXPECT_TRUE(preparation.finish());
    }
    EXPECT_EQ(path, plain);
    EXPECT_EQ(directed, plain);
}

TEST(CursorPath, OptimizingCursorTypesReplacesShortInteriorRuns) {
    const struct {
        std::vector<double> times;
        std::vector<std::uint16_t> ids, expected;
    } cases[] = {
        // A A B A A with B lasting 0.05 s.
        {{0, 0.1, 0.2, 0.25, 0.4}, {1, 1, 2, 1, 1}, {1, 1, 1, 1, 1}},
        // A B C with B short.
        {{0, 1, 1.05}, {1, 2, 3}, {1, 1, 3}},
        // A chain of short runs takes the last long run's identifier.
        {{0, 1, 1.05, 1.1, 1.12, 1.15}, {1, 2, 3, 4, 4, 5}, {1, 1, 1, 1, 1, 5}},
        // First and last runs stay even when short.
        {{0, 0.01, 1, 1.01}, {1, 2, 2, 3}, {1, 2, 2, 3}},
        // A run lasting exactly the minimum is kept.
        {{0, 1, 1.25, 2}, {1, 2, 3, 4}, {1, 2, 3, 4}},
        // Two runs: nothing is interior.
        {{0, 0.01, 0.02}, {1, 2, 2}, {1, 2, 2}},
    };
    for (const auto& c : cases) {
        const auto p = withIds(c.times, c.ids).optimizingCursorTypes(c.times == std::vector<double>{0, 1, 1.25, 2} ? 0.25 : 0.15);
        EXPECT_EQ(p.ids, c.expected);
        EXPECT_EQ(p.times, c.times);
    }
}

TEST(CursorPath, AnchorsAreClicksAndSpacedScrolls) {
    auto e = [](double t, Kind k) { return CursorEvent{t, 0.25f, 0.5f, 0, k, 0, 0, 0}; };
    auto times = [](const std::vector<CursorPath::Anchor>& anchors) {
        std::vector<double> out;
        for (const auto& a : anchors) out.push_back(a.t);
        return out;
    };
    EXPECT_EQ(times(CursorPath::anchorsFrom({e(1.0, Kind::scroll), e(1.5, Kind::scroll), e(1.9, Kind::scroll)})),
              (std::vector<double>{1.0, 1.9}));
    EXPECT_EQ(times(CursorPath::anchorsFrom({e(1.0, Kind::scroll), e(1.8, Kind::scroll)})), (std::vector<double>{1.0}));
    EXPECT_EQ(times(CursorPath::anchorsFrom(
                  {e(1.0, Kind::scroll), e(1.2, Kind::down), e(1.3, Kind::up), e(1.4, Kind::move), e(1.5, Kind::scroll)})),
              (std::vector<double>{1.0, 1.2}));
    const auto a = CursorPath::anchorsFrom({e(2, Kind::down)});
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], (CursorPath::Anchor{2, 0.25, 0.5}));
}

// A recorded pointer that rests at (0.2, 0.5) until `leave`, is elsewhere in between and
// rests at (0.7, 0.5) from `arrive`, sampled at 120 Hz over 0...3 s.
CursorPath restingPath(double leave, double arrive) {
    std::vector<std::tuple<double, float, float>> samples;
    for (int i = 0; i <= 360; ++i) {
        const double t = i / 120.0;
        float x = 0.45f;
        if (t <= leave) x = 0.2f;
        if (t >= arrive) x = 0.7f;
        samples.emplace_back(t, x, 0.5f);
    }
    return pathOf(samples);
}

// The time span over which the directed path is moving between its two rest positions.
std::pair<double, double> moveSpan(const CursorPath& p) {
    double first = -1, last = -1;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const bool atStart = p.xs[i] == 0.2f && p.ys[i] == 0.5f;
        const bool atEnd = p.xs[i] == 0.7f && p.ys[i] == 0.5f;
        if (!atStart && first < 0) first = p.times[i - 1];
        if (!atEnd) last = p.times[i + 1];
    }
    return {first, last};
}

TEST(CursorPath, DirectedLegsLeaveAndArriveWhenThePointerDid) {
    const std::vector<CursorPath::Anchor> anchors = {{0, 0.2, 0.5}, {3, 0.7, 0.5}};
    const double grid = 1.0 / 60 + 1.0 / 120;
    {
        const auto [start, end] = moveSpan(restingPath(1.0, 2.5).directed(anchors, 120));
        EXPECT_NEAR(end, 2.5, grid);
        EXPECT_NEAR(end - start, 0.9, 2.0 / 120);  // 1.8 × 0.5 apart
    }
    {
        const auto [start, end] = moveSpan(restingPath(2.0, 2.5).directed(anchors, 120));
        EXPECT_NEAR(start, 2.0, grid);  // the travel time is cut to the window
        EXPECT_NEAR(end, 2.5, grid);
    }
    {
        const auto p = restingPath(2.4, 2.5).directed(anchors, 120);
        const auto [start, end] = moveSpan(p);
        EXPECT_NEAR(start, 0, 1e-9);  // a window under 0.2 s: the move spans the whole leg
        EXPECT_NEAR(end, 3, 1e-9);
        // Halfway, the eased curve is at its control-weighted midpoint, bowed sideways.
        EXPECT_NEAR(p.xs[180], 0.45, 1e-6);
        EXPECT_NEAR(p.ys[180], 0.5 + 0.5 * 0.12 * 0.5, 1e-6);
    }
}

TEST(CursorPath, DirectedSamplingAndIgnoredAnchors) {
    const auto recorded = restingPath(0.3, 0.6);
    // Nothing usable: outside the span, or non-finite.
    for (const auto& anchors : std::vector<std::vector<CursorPath::Anchor>>{
             {}, {{-1, 0.1, 0.1}}, {{3.5, 0.1, 0.1}}, {{std::numeric_limits<double>::quiet_NaN(), 0.1, 0.1}}})
        EXPECT_EQ(recorded.directed(anchors, 120), recorded);
    EXPECT_EQ(recorded.directed({{1, 0.1, 0.1}}, 0), recorded);
    EXPECT_EQ(CursorPath().directed({{1, 0.1, 0.1}}, 120), CursorPath());
    // A damaged log with one absurd time must not be resampled into billions of samples.
    const auto damaged = pathOf({{0, 0.1f, 0.1f}, {1, 0.2f, 0.2f}, {1e7, 0.3f, 0.3f}});
    EXPECT_EQ(damaged.directed({{0.5, 0.4, 0.4}}, 120), damaged);

    // One second at 120 per second: 121 samples from the first to the last recorded time.
    const auto oneSecond = pathOf({{2, 0.1f, 0.1f}, {3, 0.2f, 0.2f}});
    const auto d = oneSecond.directed({{2.5, 0.8, 0.8}, {2.52, 0.3, 0.3}}, 120);
    ASSERT_EQ(d.size(), 121u);
    EXPECT_EQ(d.times.front(), 2);
    EXPECT_EQ(d.times.back(), 3);
    // The anchor 0.02 s after the kept one is ignored; after the last anchor the pointer
    // stays on it.
    EXPECT_EQ(d.xs.back(), 0.8f);
    EXPECT_EQ(d.xs.front(), 0.1f);
}

TEST(CursorPath, DirectedCarriesTheRecordedCursorImage) {
    auto p = restingPath(1.0, 2.5);
    for (std::size_t i = 0; i < p.size(); ++i) p.ids[i] = p.times[i] < 1.5 ? 1 : 9;
    const auto d = p.directed({{3, 0.7, 0.5}}, 60);
    ASSERT_EQ(d.size(), 181u);
    for (std::size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d.ids[i], d.times[i] < 1.5 ? 1 : 9) << d.times[i];
}

}  // namespace
}  // namespace qm
