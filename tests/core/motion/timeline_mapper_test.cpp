#include "core/motion/timeline_mapper.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "test_builders.hpp"

namespace qm {
namespace {

// Clips [0, 10] at speed 1 and [20, 30] at speed 2: output 0...10 then 10...15.
class GappedMapper : public ::testing::Test {
protected:
    TimelineMapper mapper{{clip(0, 10), clip(20, 30, 2)}};
};

TEST_F(GappedMapper, OutputStartsAndSourceToOutput) {
    EXPECT_EQ(mapper.outputStarts(), (std::vector<double>{0, 10, 15}));
    EXPECT_EQ(mapper.outputDuration(), 15);
    const struct {
        double source;
        std::optional<double> output;
    } cases[] = {
        {0, 0}, {5, 5}, {10, std::nullopt},  // a clip's end followed by a gap is outside
        {15, std::nullopt}, {20, 10}, {25, 12.5}, {30, 15},  // the last end maps to the duration
        {-1, std::nullopt}, {31, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(mapper.outputAtSource(c.source), c.output) << c.source;
    EXPECT_EQ(mapper.clipIndexAtSource(10), std::nullopt);
    EXPECT_EQ(mapper.clipIndexAtSource(20), 1u);
}

TEST_F(GappedMapper, NearestOutputSnapsGapsToTheNextCut) {
    EXPECT_EQ(mapper.nearestOutputAtSource(15), 10);
    EXPECT_EQ(mapper.nearestOutputAtSource(10), 10);
    EXPECT_EQ(mapper.nearestOutputAtSource(-3), 0);
    EXPECT_EQ(mapper.nearestOutputAtSource(40), 15);
    EXPECT_EQ(mapper.nearestOutputAtSource(25), 12.5);
}

TEST_F(GappedMapper, SourceAtOutputClampsAndTheLaterClipWins) {
    using P = TimelineMapper::SourcePosition;
    EXPECT_EQ(mapper.sourceAtOutput(10), (P{20, 1}));
    EXPECT_EQ(mapper.sourceAtOutput(12.5), (P{25, 1}));
    EXPECT_EQ(mapper.sourceAtOutput(5), (P{5, 0}));
    EXPECT_EQ(mapper.sourceAtOutput(-1), (P{0, 0}));
    EXPECT_EQ(mapper.sourceAtOutput(99), (P{30, 1}));
    EXPECT_EQ(mapper.clipIndexAtOutput(9.999), 0u);
    EXPECT_EQ(mapper.clipIndexAtOutput(10), 1u);
    EXPECT_EQ(mapper.clipIndexAtOutput(-5), 0u);
    EXPECT_EQ(mapper.clipIndexAtOutput(1000), 1u);
}

TEST_F(GappedMapper, OutputRangesJoinAcrossGapsAndIgnoreTouching) {
    EXPECT_EQ(mapper.outputRangesForSource({5, 25}), (std::vector<TimeRange>{{5, 12.5}}));
    EXPECT_EQ(mapper.outputSpanForSource({5, 25}), (TimeRange{5, 12.5}));
    EXPECT_TRUE(mapper.outputRangesForSource({12, 18}).empty());
    EXPECT_EQ(mapper.outputSpanForSource({12, 18}), std::nullopt);
    EXPECT_TRUE(mapper.outputRangesForSource({10, 20}).empty());
    EXPECT_TRUE(mapper.outputRangesForSource({30, 40}).empty());
    EXPECT_EQ(mapper.outputRangesForSource({-5, 50}), (std::vector<TimeRange>{{0, 15}}));
}

TEST_F(GappedMapper, RemovedGapsSayWhereToRestoreThem) {
    using G = TimelineMapper::RemovedGap;
    EXPECT_EQ(mapper.removedGaps(30), (std::vector<G>{{1, {10, 20}, 10}}));
    EXPECT_EQ(mapper.removedGaps(35), (std::vector<G>{{1, {10, 20}, 10}, {2, {30, 35}, 15}}));
}

TEST(TimelineMapper, NoClipsHasDefinedAnswers) {
    const TimelineMapper m(std::vector<Clip>{});
    EXPECT_EQ(m.outputStarts(), (std::vector<double>{0}));
    EXPECT_EQ(m.outputDuration(), 0);
    EXPECT_EQ(m.outputAtSource(0), std::nullopt);
    EXPECT_EQ(m.nearestOutputAtSource(3), 0);
    EXPECT_EQ(m.sourceAtOutput(2), (TimelineMapper::SourcePosition{0, 0}));
    EXPECT_EQ(m.clipIndexAtOutput(2), 0u);
    EXPECT_EQ(m.clipIndexAtSource(0), std::nullopt);
    EXPECT_TRUE(m.outputRangesForSource({0, 1}).empty());
    EXPECT_EQ(m.removedGaps(5), (std::vector<TimelineMapper::RemovedGap>{{0, {0, 5}, 0}}));
    EXPECT_EQ(TimelineMapper(), m);
}

TEST(TimelineMapper, AdjacentClipsAndTinyGaps) {
    const TimelineMapper m({clip(0, 10), clip(10, 20)});
    EXPECT_EQ(m.outputAtSource(10), 10);
    EXPECT_EQ(m.clipIndexAtSource(10), 1u);
    EXPECT_TRUE(m.removedGaps(20).empty());
    EXPECT_EQ(m.removedGaps(25), (std::vector<TimelineMapper::RemovedGap>{{2, {20, 25}, 20}}));

    const TimelineMapper tiny({clip(1e-6, 5), clip(5 + 1e-6, 8)});
    EXPECT_TRUE(tiny.removedGaps(8).empty());
    const TimelineMapper small({clip(2e-6, 5)});
    EXPECT_EQ(small.removedGaps(5).size(), 1u);
}

TEST(TimelineMapper, SourceAtOutputStaysInsideItsClipDespiteRounding) {
    // Thirds do not add up exactly; the answer must never pass the clip's end.
    std::vector<Clip> clips;
    for (int i = 0; i < 50; ++i) clips.push_back(clip(i * 1.0, i + 0.1, 0.3));
    const TimelineMapper m(clips);
    for (std::size_t i = 0; i + 1 < clips.size(); ++i) {
        const double justBefore = std::nextafter(m.outputStarts()[i + 1], 0.0);
        const auto p = m.sourceAtOutput(justBefore);
        EXPECT_LE(p.time, clips[p.clipIndex].sourceEnd);
        EXPECT_GE(p.time, clips[p.clipIndex].sourceStart);
    }
}

TEST(TimelineMapper, BinarySearchAgreesWithALinearScan) {
    std::vector<Clip> clips;
    double t = 0.5;
    for (int i = 0; i < 37; ++i) {
        clips.push_back(clip(t, t + 0.7 + (i % 5) * 0.3, 0.25 + (i % 7)));
        t = clips.back().sourceEnd + (i % 3 == 0 ? 0 : 0.4);
    }
    const TimelineMapper m(clips);
    for (double s = 0; s < t + 1; s += 0.05) {
        std::optional<std::size_t> expected;
        for (std::size_t i = 0; i < clips.size(); ++i)
            if (clips[i].sourceStart <= s && s < clips[i].sourceEnd) expected = i;
        EXPECT_EQ(m.clipIndexAtSource(s), expected) << s;
    }
    for (double o = -1; o < m.outputDuration() + 1; o += 0.05) {
        std::size_t expected = 0;
        for (std::size_t i = 0; i < clips.size(); ++i)
            if (o >= m.outputStarts()[i]) expected = i;
        EXPECT_EQ(m.clipIndexAtOutput(o), expected) << o;
    }
}

TEST(TimelineMapper, ReaderAnswersExactlyAsTheMapperInAnyOrder) {
    // Normalized takes, and clip lists whose output starts do not rise (a reversed clip, a
    // clip of no length, a speed of zero), where the reader must not keep a clip.
    std::vector<Clip> many;
    for (int i = 0; i < 9; ++i) many.push_back(clip(i * 2.0, i * 2.0 + 1.3, 0.25 + (i % 4) * 0.75));
    const struct {
        const char* name;
        std::vector<Clip> clips;
    } takes[] = {
        {"one clip", {clip(0, 10)}},
        {"gapped", {clip(0, 10), clip(20, 30, 2)}},
        {"nine speeds", many},
        {"reversed clip", {clip(0, 4), clip(9, 6), clip(10, 12)}},
        {"empty clip", {clip(0, 4), clip(5, 5), clip(6, 8)}},
        {"speed zero", {clip(0, 4), clip(5, 7, 0), clip(8, 9)}},
        {"no clips", {}},
    };
    const auto same = [](TimelineMapper::SourcePosition a, TimelineMapper::SourcePosition b) {
        return std::bit_cast<std::uint64_t>(a.time) == std::bit_cast<std::uint64_t>(b.time) && a.clipIndex == b.clipIndex;
    };
    for (const auto& take : takes) {
        const TimelineMapper m(take.clips);
        const double end = std::isfinite(m.outputDuration()) ? m.outputDuration() : 20;
        std::vector<double> times;
        for (double t = -0.5; t < end + 0.5; t += 1.0 / 240) times.push_back(t);  // as the simulation steps
        for (double s : m.outputStarts()) times.insert(times.end(), {s, std::nextafter(s, -1.0), std::nextafter(s, 99.0)});
        times.insert(times.end(), {0.0, -0.0, end, 1e9, -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::infinity(), std::nan(""), 0.25});
        std::mt19937 random(11);
        for (std::size_t i = 0; i < 400; ++i) times.push_back(times[random() % times.size()]);  // jumps back and forth
        TimelineMapper::Reader reader(m);
        for (double t : times) {
            const auto expected = m.sourceAtOutput(t);
            const auto answer = reader.sourceAtOutput(t);
            ASSERT_TRUE(same(answer, expected)) << take.name << " at " << t << ": " << answer.time << " in clip "
                                                << answer.clipIndex << ", not " << expected.time << " in clip "
                                                << expected.clipIndex;
        }
    }
}

}  // namespace
}  // namespace qm
