#include "core/story/redaction.hpp"

#include "core/model/project.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qm {
namespace {

constexpr double kEps = 1e-9;

SensitiveDetection email(double t, double x = 0.5, double y = 0.5) {
    return {t, Rect2(x, y, 0.1, 0.04), SensitiveKind::email};
}

// The box a detection of (0.1 × 0.04) at (x, y) is padded to.
Rect2 paddedEmailBox(double x, double y) {
    return Rect2(x - 0.012, y - 0.014, 0.124, 0.068);
}

bool near(const Rect2& a, const Rect2& b) {
    return std::abs(a.x - b.x) < kEps && std::abs(a.y - b.y) < kEps && std::abs(a.width - b.width) < kEps &&
           std::abs(a.height - b.height) < kEps;
}

bool encloses(const Rect2& outer, const Rect2& inner) {
    return outer.x <= inner.x + kEps && outer.y <= inner.y + kEps && outer.maxX() >= inner.maxX() - kEps &&
           outer.maxY() >= inner.maxY() - kEps;
}

// True when a mask of the list is shown at t and one of the rectangles it draws hides `box`.
bool hiddenAt(const std::vector<MaskSegment>& masks, double t, const Rect2& box) {
    for (const MaskSegment& m : masks) {
        if (!(m.start <= t && t <= m.end) || !m.isEnabled || m.kind == MaskKind::highlight) continue;
        for (const Rect2& r : m.rectsAt(t))
            if (encloses(r, box)) return true;
    }
    return false;
}

void expectTrackLaidOut(const std::vector<MaskSegment>& masks) {
    for (std::size_t i = 0; i < masks.size(); ++i) {
        EXPECT_LE(masks[i].regions.size(), MaskSegment::maxRects);
        if (i > 0) {
            EXPECT_GE(masks[i].start, masks[i - 1].end - kEps) << "masks " << i - 1 << " and " << i << " overlap";
        }
    }
}

TEST(RedactionTracker, NoDetectionsGiveNoMasks) {
    EXPECT_TRUE(RedactionTracker::segments({}, 10, 0.5).empty());
}

TEST(RedactionTracker, OneEmailSeenThreeTimesBecomesOneMask) {
    const auto masks =
        RedactionTracker::segments({email(1.5, 0.501, 0.5), email(1.0), email(2.0, 0.502, 0.501)}, 10, 0.5);
    ASSERT_EQ(masks.size(), 1u);
    const MaskSegment& m = masks[0];
    EXPECT_DOUBLE_EQ(m.start, 0.5);
    EXPECT_DOUBLE_EQ(m.end, 2.5);
    EXPECT_EQ(m.kind, MaskKind::blur);
    EXPECT_EQ(m.cornerRadius, 0.2);
    EXPECT_EQ(m.opacity, 1.0);
    EXPECT_EQ(m.blurRadius, 0.035);
    EXPECT_TRUE(m.isEnabled);
    EXPECT_TRUE(m.isAutoRedaction);
    ASSERT_EQ(m.regions.size(), 1u);
    EXPECT_EQ(m.regions[0].label, "Email address");
    ASSERT_EQ(m.regions[0].keyframes.size(), 3u);
    EXPECT_EQ(m.regions[0].keyframes[0].t, 1.0);
    EXPECT_EQ(m.regions[0].keyframes[1].t, 1.5);
    EXPECT_EQ(m.regions[0].keyframes[2].t, 2.0);
    // The padded box: 8 % and 0.004 to each side, 25 % and 0.004 above and below.
    EXPECT_TRUE(near(m.regions[0].keyframes[0].rect, paddedEmailBox(0.5, 0.5)));
    EXPECT_EQ(m.rect, m.regions[0].keyframes[0].rect);
}

TEST(RedactionTracker, LinksWithinTwoAndAHalfIntervalsOnly) {
    const auto linked = RedactionTracker::segments({email(1.0), email(2.25)}, 10, 0.5);
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0].regions.size(), 1u);

    const auto apart = RedactionTracker::segments({email(1.0), email(2.5)}, 10, 0.5);
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_DOUBLE_EQ(apart[0].start, 0.5);
    EXPECT_DOUBLE_EQ(apart[0].end, 1.5);
    EXPECT_DOUBLE_EQ(apart[1].start, 2.0);
    EXPECT_DOUBLE_EQ(apart[1].end, 3.0);
}

TEST(RedactionTracker, SpansStayInsideTheRecording) {
    const auto early = RedactionTracker::segments({email(0.2)}, 10, 0.5);
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].start, 0);
    const auto late = RedactionTracker::segments({email(9.8)}, 10, 0.5);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].end, 10);
    // Padding never moves the box's origin off the frame.
    const auto corner = RedactionTracker::segments({email(1.0, 0.0, 0.0)}, 10, 0.5);
    EXPECT_EQ(corner[0].rect.x, 0);
    EXPECT_EQ(corner[0].rect.y, 0);
}

TEST(RedactionTracker, MatchingBoxesAndKindsDecideTheTrack) {
    // Two secrets in the same frames: two tracks, one mask with a region each.
    const auto two = RedactionTracker::segments(
        {email(1.0, 0.1, 0.1), email(1.0, 0.6, 0.7), email(1.5, 0.1, 0.1), email(1.5, 0.6, 0.7)}, 10, 0.5);
    ASSERT_EQ(two.size(), 1u);
    ASSERT_EQ(two[0].regions.size(), 2u);
    EXPECT_EQ(two[0].regions[0].keyframes.size(), 2u);
    EXPECT_EQ(two[0].regions[1].keyframes.size(), 2u);

    // Small boxes that no longer overlap by 15 % still link while their centres are close.
    const SensitiveDetection a{1.0, Rect2(0.50, 0.5, 0.02, 0.02), SensitiveKind::token};
    const SensitiveDetection b{1.5, Rect2(0.54, 0.5, 0.02, 0.02), SensitiveKind::token};
    EXPECT_EQ(RedactionTracker::segments({a, b}, 10, 0.5)[0].regions.size(), 1u);
    const SensitiveDetection far{1.5, Rect2(0.60, 0.5, 0.02, 0.02), SensitiveKind::token};
    EXPECT_EQ(RedactionTracker::segments({a, far}, 10, 0.5)[0].regions.size(), 2u);

    // A different kind at the same place starts its own track, with its own label.
    const SensitiveDetection card{1.5, Rect2(0.5, 0.5, 0.1, 0.04), SensitiveKind::card};
    const auto kinds = RedactionTracker::segments({email(1.0), card}, 10, 0.5);
    ASSERT_EQ(kinds[0].regions.size(), 2u);
    EXPECT_EQ(kinds[0].regions[1].label, "Card number");
}

// Twelve secrets, one after another, each overlapping the next in time: one cluster that
// no single mask could draw. It becomes consecutive masks that together hide every one.
TEST(RedactionTracker, MoreRegionsThanAMaskDrawsOverflowIntoFurtherMasks) {
    std::vector<SensitiveDetection> detections;
    std::vector<std::pair<double, Rect2>> boxes;
    for (int i = 0; i < 12; ++i) {
        const double t = 1.0 + 0.6 * i;
        const double y = 0.1 + 0.07 * i;
        detections.push_back(email(t, 0.3, y));
        boxes.push_back({t, paddedEmailBox(0.3, y)});
    }
    const auto masks = RedactionTracker::segments(detections, 30, 0.5);
    ASSERT_GT(masks.size(), 1u);
    expectTrackLaidOut(masks);
    EXPECT_DOUBLE_EQ(masks.front().start, 0.5);
    EXPECT_DOUBLE_EQ(masks.back().end, 1.0 + 0.6 * 11 + 0.5);
    for (std::size_t i = 1; i < masks.size(); ++i) EXPECT_DOUBLE_EQ(masks[i].start, masks[i - 1].end);
    for (const auto& [t, box] : boxes) EXPECT_TRUE(hiddenAt(masks, t, box)) << "secret at " << t << " shows";
}

// Ten secrets on screen at once: only eight rectangles can be drawn, so the surplus shares
// one region that spans them.
TEST(RedactionTracker, MoreSecretsAtOnceThanAMaskDrawsShareOneRegion) {
    std::vector<SensitiveDetection> detections;
    for (double t : {1.0, 1.5})
        for (int i = 0; i < 10; ++i) detections.push_back(email(t, 0.05, 0.05 + 0.09 * i));
    const auto masks = RedactionTracker::segments(detections, 10, 0.5);
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0].regions.size(), MaskSegment::maxRects);
    for (double t : {1.0, 1.25, 1.5})
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(hiddenAt(masks, t, paddedEmailBox(0.05, 0.05 + 0.09 * i))) << "secret " << i << " at " << t;
}

TEST(RedactionTracker, UnusableDetectionsAreSkipped) {
    const auto masks = RedactionTracker::segments({email(NAN), email(1.0)}, 10, 0.5);
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0].regions[0].keyframes.size(), 1u);
}

MaskSegment manualMask(double start, double end, MaskKind kind = MaskKind::blur) {
    MaskSegment m;
    m.start = start;
    m.end = end;
    m.kind = kind;
    m.rect = Rect2(0.1, 0.1, 0.2, 0.2);
    return m;
}

MaskSegment autoMask(double start, double end, double x = 0.6) {
    MaskSegment m = RedactionTracker::segments({email((start + end) / 2, x, 0.6)}, 100, (end - start) / 2)[0];
    EXPECT_DOUBLE_EQ(m.start, start);
    EXPECT_DOUBLE_EQ(m.end, end);
    return m;
}

TEST(ApplyingRedactions, ReplacesEarlierAutomaticMasksAndKeepsManualOnes) {
    const MaskSegment manual = manualMask(1, 2);
    const auto out = masksApplyingRedactions({manual, autoMask(4, 5)}, {});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], manual);
}

TEST(ApplyingRedactions, FoldsIntoAnOverlappingManualMask) {
    const MaskSegment manual = manualMask(3, 6);
    const MaskSegment automatic = autoMask(5, 8);
    const auto out = masksApplyingRedactions({manual}, {automatic});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, manual.id);
    EXPECT_FALSE(out[0].isAutoRedaction);
    EXPECT_EQ(out[0].start, 3);
    EXPECT_EQ(out[0].end, 8);
    ASSERT_EQ(out[0].regions.size(), 2u);
    EXPECT_EQ(out[0].regions[0], MaskRegion({{3, manual.rect}, {6, manual.rect}}));
    EXPECT_EQ(out[0].regions[1], automatic.regions[0]);
}

TEST(ApplyingRedactions, FoldsOverlappingAutomaticMasksTogether) {
    const MaskSegment a = autoMask(1, 3, 0.2);
    const MaskSegment b = autoMask(2.5, 4, 0.7);
    const auto out = masksApplyingRedactions({}, {a, b});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].isAutoRedaction);
    EXPECT_EQ(out[0].start, 1);
    EXPECT_EQ(out[0].end, 4);
    ASSERT_EQ(out[0].regions.size(), 2u);
    EXPECT_EQ(out[0].regions[0], a.regions[0]);
    EXPECT_EQ(out[0].regions[1], b.regions[0]);
}

// A highlight or a disabled mask hides nothing, so a secret folded into it would stay
// readable: the redaction stays a mask of its own and takes the shared time.
TEST(ApplyingRedactions, NeverFoldsIntoAMaskThatDoesNotHide) {
    const MaskSegment highlight = manualMask(3, 6, MaskKind::highlight);
    const MaskSegment automatic = autoMask(5, 8);
    const auto out = masksApplyingRedactions({highlight}, {automatic});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].id, highlight.id);
    EXPECT_EQ(out[0].start, 3);
    EXPECT_EQ(out[0].end, 5);
    EXPECT_TRUE(out[0].regions.empty());
    EXPECT_EQ(out[1], automatic);
    EXPECT_TRUE(hiddenAt(out, 5.5, automatic.regions[0].keyframes[0].rect));

    MaskSegment disabled = manualMask(2, 10);
    disabled.isEnabled = false;
    const MaskSegment inside = autoMask(4, 6);
    const auto split = masksApplyingRedactions({disabled}, {inside});
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[0].id, disabled.id);
    EXPECT_EQ(split[0].range(), (TimeRange{2, 4}));
    EXPECT_EQ(split[1], inside);
    EXPECT_EQ(split[2].range(), (TimeRange{6, 10}));
    EXPECT_FALSE(split[2].isEnabled);
    EXPECT_NE(split[2].id, disabled.id);

    // A hiding mask later on the track still takes the redaction in.
    const MaskSegment blur = manualMask(5.5, 9);
    const auto hosted = masksApplyingRedactions({highlight, blur}, {automatic});
    ASSERT_EQ(hosted.size(), 2u);
    EXPECT_EQ(hosted[0].range(), (TimeRange{3, 5}));
    EXPECT_EQ(hosted[1].id, blur.id);
    EXPECT_EQ(hosted[1].range(), (TimeRange{5, 9}));
    EXPECT_EQ(hosted[1].regions.size(), 2u);
}

TEST(ApplyingRedactions, FoldingNeverLeavesMoreRegionsThanAreDrawn) {
    MaskSegment manual = manualMask(0, 20);
    for (int i = 0; i < 6; ++i)
        manual.regions.push_back(MaskRegion({{0, Rect2(0.1 * i, 0.1, 0.05, 0.05)}}, "mine"));
    std::vector<MaskSegment> redactions;
    for (int i = 0; i < 4; ++i) redactions.push_back(autoMask(2 + 4 * i, 4 + 4 * i, 0.1 + 0.2 * i));
    const auto out = masksApplyingRedactions({manual}, redactions);
    ASSERT_GT(out.size(), 1u);
    expectTrackLaidOut(out);
    EXPECT_EQ(out.front().id, manual.id);
    EXPECT_EQ(out.front().start, 0);
    EXPECT_EQ(out.back().end, 20);
    for (const MaskSegment& r : redactions)
        for (double t : {r.start, (r.start + r.end) / 2})
            EXPECT_TRUE(hiddenAt(out, t, r.regions[0].keyframes[0].rect)) << t;
    for (const MaskSegment& m : out)
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(hiddenAt({m}, m.start, Rect2(0.1 * i, 0.1, 0.05, 0.05)));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(ApplyingRedactions, AnEmailSeenThreeTimesBecomesOneMaskOfTheProject) {
    Project p("Secrets", 10);
    MaskSegment manual = manualMask(6, 8);
    p.masks = {manual};
    const auto masks = RedactionTracker::segments({email(1.0), email(1.5), email(2.0)}, p.sourceDuration, 0.5);
    p.applyRedactions(masks);
    ASSERT_EQ(p.masks.size(), 2u);
    EXPECT_EQ(p.masks[0].range(), (TimeRange{0.5, 2.5}));
    EXPECT_TRUE(p.masks[0].isAutoRedaction);
    EXPECT_EQ(p.masks[0].regions[0].label, "Email address");
    EXPECT_EQ(p.masks[1], manual);

    // A new run replaces the automatic masks and leaves the manual one.
    p.applyRedactions(RedactionTracker::segments({email(4.0)}, p.sourceDuration, 0.5));
    ASSERT_EQ(p.masks.size(), 2u);
    EXPECT_EQ(p.masks[0].range(), (TimeRange{3.5, 4.5}));
    EXPECT_EQ(p.masks[1], manual);
    p.applyRedactions({});
    EXPECT_EQ(p.masks, std::vector<MaskSegment>{manual});

    // Masks cut into drawable pieces touch, so normalizing keeps every piece whole.
    std::vector<SensitiveDetection> many;
    for (int i = 0; i < 12; ++i) many.push_back(email(1.0 + 0.6 * i, 0.3, 0.1 + 0.07 * i));
    const auto pieces = RedactionTracker::segments(many, p.sourceDuration, 0.5);
    p.applyRedactions(pieces);
    expectTrackLaidOut(p.masks);
    EXPECT_EQ(p.masks, Project::normalized(p.masks, p.sourceDuration));
    for (const auto& d : many) EXPECT_TRUE(hiddenAt(p.masks, d.t, paddedEmailBox(0.3, d.rect.y))) << d.t;
}

}  // namespace
}  // namespace qm
