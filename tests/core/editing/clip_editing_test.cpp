#include <gtest/gtest.h>

#include "core/model/project.hpp"

#include "test_builders.hpp"

namespace qm {
namespace {

struct Span {
    double start, end;
    friend bool operator==(const Span&, const Span&) = default;
};

std::vector<Span> spans(const Project& p) {
    std::vector<Span> out;
    for (const Clip& c : p.clips) out.push_back({c.sourceStart, c.sourceEnd});
    return out;
}

TEST(ClipEditing, SplitKeepsTheOldIdOnTheFirstPiece) {
    Project p("Edit", 10);
    const Uuid original = p.clips[0].id;
    EXPECT_FALSE(p.splitAtOutput(0.04));
    EXPECT_FALSE(p.splitAtOutput(9.97));
    EXPECT_FALSE(p.splitAtOutput(-1));
    EXPECT_FALSE(p.splitAtOutput(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(p.clips.size(), 1u);

    p.clips[0].volume = 0.5;
    p.clips[0].hideCursor = true;
    EXPECT_TRUE(p.splitAtOutput(5));
    EXPECT_EQ(spans(p), (std::vector<Span>{{0, 5}, {5, 10}}));
    EXPECT_EQ(p.clips[0].id, original);
    EXPECT_NE(p.clips[1].id, original);
    EXPECT_TRUE(p.clips[1].hasSamePropertiesAs(p.clips[0]));

    Project none = projectWith({}, 10);
    EXPECT_FALSE(none.splitAtOutput(5));
}

TEST(ClipEditing, SplitAtOutputFollowsSpeedAndCuts) {
    Project p = projectWith({clip(0, 10), clip(20, 30, 2)}, 30);
    EXPECT_TRUE(p.splitAtOutput(12.5));  // output 12.5 is source 25 in the second clip
    EXPECT_EQ(spans(p), (std::vector<Span>{{0, 10}, {20, 25}, {25, 30}}));
}

TEST(ClipEditing, RemoveNeverTakesTheLastClip) {
    Project one("Edit", 10);
    EXPECT_FALSE(one.removeClip(one.clips[0].id));
    Project two = projectWith({clip(0, 5), clip(5, 10)}, 10);
    EXPECT_FALSE(two.removeClip(Uuid::random()));
    EXPECT_TRUE(two.removeClip(two.clips[0].id));
    EXPECT_EQ(spans(two), (std::vector<Span>{{5, 10}}));
}

TEST(ClipEditing, TrimStaysBetweenNeighboursAndAboveTheMinimum) {
    const struct {
        Project::ClipEdge edge;
        std::size_t clip;
        double to;
        std::vector<Span> result;
    } cases[] = {
        {Project::ClipEdge::end, 0, 8, {{0, 5}, {5, 10}}},
        {Project::ClipEdge::end, 0, 0.01, {{0, 0.05}, {5, 10}}},
        {Project::ClipEdge::end, 0, 3, {{0, 3}, {5, 10}}},
        {Project::ClipEdge::start, 0, -3, {{0, 5}, {5, 10}}},
        {Project::ClipEdge::start, 1, 2, {{0, 5}, {5, 10}}},
        {Project::ClipEdge::start, 1, 7, {{0, 5}, {7, 10}}},
        {Project::ClipEdge::start, 1, 12, {{0, 5}, {9.95, 10}}},
        {Project::ClipEdge::end, 1, 40, {{0, 5}, {5, 12}}},  // last clip: up to the recording's end
    };
    for (const auto& c : cases) {
        Project p = projectWith({clip(0, 5), clip(5, 10)}, 12);
        p.trimClip(p.clips[c.clip].id, c.edge, c.to);
        EXPECT_EQ(spans(p), c.result) << c.clip << " to " << c.to;
    }
}

TEST(ClipEditing, RestoreGapMergesCompatibleNeighbours) {
    Project same = projectWith({clip(0, 4), clip(6, 10)}, 10);
    const Uuid first = same.clips[0].id;
    same.restoreGap(1);
    EXPECT_EQ(spans(same), (std::vector<Span>{{0, 10}}));
    EXPECT_EQ(same.clips[0].id, first);

    Project different = projectWith({clip(0, 4), clip(6, 10, 2)}, 10);
    different.restoreGap(1);
    EXPECT_EQ(spans(different), (std::vector<Span>{{0, 4}, {4, 10}}));

    Project ends = projectWith({clip(2, 4), clip(6, 8)}, 10);
    ends.restoreGap(0);
    EXPECT_EQ(spans(ends), (std::vector<Span>{{0, 4}, {6, 8}}));
    ends.restoreGap(2);  // the trailing gap
    EXPECT_EQ(spans(ends), (std::vector<Span>{{0, 4}, {6, 10}}));
}

TEST(ClipEditing, RestoreGapIgnoresIndicesOutOfRange) {
    // Touching compatible clips would merge if the call went on to merge them.
    const Project before = projectWith({clip(0, 4), clip(4, 8)}, 10);
    for (std::int64_t index : {std::int64_t{-1}, std::int64_t{3}, std::numeric_limits<std::int64_t>::max(),
                               std::numeric_limits<std::int64_t>::min()}) {
        Project p = before;
        p.restoreGap(index);
        EXPECT_EQ(p, before) << index;
    }
}

TEST(ClipEditing, SpeedAndVolumeAreClamped) {
    Project p = projectWith({clip(0, 5), clip(5, 10)}, 10);
    p.setSpeed(p.clips[0].id, 40);
    p.setVolume(p.clips[1].id, -1);
    EXPECT_EQ(p.clips[0].speed, 16);
    EXPECT_EQ(p.clips[1].speed, 1);
    EXPECT_EQ(p.clips[1].volume, 0);
    p.setSpeedAll(0.1);
    p.setVolumeAll(3);
    for (const Clip& c : p.clips) {
        EXPECT_EQ(c.speed, 0.25);
        EXPECT_EQ(c.volume, 2);
    }
    const Project before = p;
    p.setSpeed(Uuid::random(), 2);
    EXPECT_EQ(p, before);
}

TEST(ClipEditing, RemoveSourceRanges) {
    const struct {
        std::vector<TimeRange> ranges;
        std::vector<Span> result;
        bool firstKeepsId;
    } cases[] = {
        {{{2, 3}}, {{0, 2}, {3, 10}}, true},
        {{{0, 10}}, {{0, 10}}, true},  // would leave nothing: no effect
        {{{9.98, 12}}, {{0, 9.98}}, true},
        {{{0.02, 3}}, {{3, 10}}, false},
        {{{1, 2}, {5, 6}}, {{0, 1}, {2, 5}, {6, 10}}, true},
        {{}, {{0, 10}}, true},
    };
    for (const auto& c : cases) {
        Project p("Edit", 10);
        const Uuid original = p.clips[0].id;
        p.removeSourceRanges(c.ranges);
        EXPECT_EQ(spans(p), c.result);
        EXPECT_EQ(p.clips[0].id == original, c.firstKeepsId);
        for (std::size_t i = 1; i < p.clips.size(); ++i) EXPECT_NE(p.clips[i].id, original);
    }
}

TEST(ClipEditing, ApplySpeedOverAMiddleRange) {
    Project p("Edit", 10);
    const Uuid original = p.clips[0].id;
    p.applySpeed({2, 3}, 40, true);
    ASSERT_EQ(spans(p), (std::vector<Span>{{0, 2}, {2, 3}, {3, 10}}));
    EXPECT_EQ(p.clips[0].id, original);
    EXPECT_NE(p.clips[1].id, original);
    EXPECT_NE(p.clips[2].id, original);
    EXPECT_EQ(p.clips[1].speed, 16);
    EXPECT_TRUE(p.clips[1].isTypingSpeedup);
    EXPECT_EQ(p.clips[2].speed, 1);
    EXPECT_FALSE(p.clips[2].isTypingSpeedup);

    Project whole("Edit", 10);
    const Uuid wholeId = whole.clips[0].id;
    whole.applySpeed({0.03, 9.97}, 3, false);
    ASSERT_EQ(spans(whole), (std::vector<Span>{{0, 10}}));
    EXPECT_EQ(whole.clips[0].speed, 3);
    EXPECT_NE(whole.clips[0].id, wholeId);

    Project tiny("Edit", 10);
    const Project before = tiny;
    tiny.applySpeed({5, 5.04}, 3, false);
    EXPECT_EQ(tiny, before);
}

TEST(ClipEditing, MergedSortsAndJoinsTouchingRanges) {
    EXPECT_EQ(Project::merged({{3, 4}, {1, 2}, {2, 2.5}}), (std::vector<TimeRange>{{1, 2.5}, {3, 4}}));
    EXPECT_EQ(Project::merged({{1, 5}, {2, 3}}), (std::vector<TimeRange>{{1, 5}}));
    EXPECT_TRUE(Project::merged({}).empty());
}

TEST(ClipEditing, DeleteWordsCutsTheirSpanIntoThePauses) {
    Project p("Edit", 10);
    p.transcript = Transcript{"test", "en-US", {word("A", 1.0, 1.2), word("B", 1.5, 1.9), word("C", 1.95, 2.3)}};
    p.deleteWords({p.transcript->words[1].id});
    ASSERT_EQ(p.clips.size(), 2u);
    EXPECT_EQ(p.clips[0].sourceStart, 0);
    EXPECT_NEAR(p.clips[0].sourceEnd, 1.35, 1e-12);
    EXPECT_NEAR(p.clips[1].sourceStart, 1.925, 1e-12);
    EXPECT_EQ(p.clips[1].sourceEnd, 10);
    EXPECT_FALSE(p.transcript->words[0].isDeleted);
    EXPECT_TRUE(p.transcript->words[1].isDeleted);
    EXPECT_FALSE(p.transcript->words[2].isDeleted);
}

TEST(ClipEditing, DeleteWordsAtTheEdgesOfTheTranscript) {
    for (const auto& [start, cutFrom] : {std::pair{0.1, 0.05}, std::pair{0.0, 0.0}}) {
        Project p("Edit", 10);
        p.transcript = Transcript{"test", "en-US", {word("First", start, 0.5), word("Then", 3, 3.5)}};
        p.deleteWords({p.transcript->words[0].id});
        if (cutFrom > 0) {
            ASSERT_EQ(p.clips.size(), 2u);
            EXPECT_NEAR(p.clips[0].sourceEnd, cutFrom, 1e-12);
        } else {
            ASSERT_EQ(p.clips.size(), 1u);
        }
        EXPECT_EQ(p.clips.back().sourceStart, 0.5 + 0.15);
    }
    // Deleting every word of a recording that is all speech would leave nothing: no cut, but
    // the words are still marked.
    Project all("Edit", 1);
    all.transcript = Transcript{"test", "en-US", {word("All", 0, 1)}};
    all.deleteWords({all.transcript->words[0].id});
    EXPECT_EQ(spans(all), (std::vector<Span>{{0, 1}}));
    EXPECT_TRUE(all.transcript->words[0].isDeleted);

    Project none("Edit", 10);
    const Project before = none;
    none.deleteWords({Uuid::random()});
    EXPECT_EQ(none, before);
}

}  // namespace
}  // namespace qm
