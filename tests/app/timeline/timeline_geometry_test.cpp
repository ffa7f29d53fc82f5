// The timeline's mapping between time and x, its zoom, scroll, rows, ruler ticks and the
// playhead's placement, and the words it writes on its blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/timeline/timeline_geometry.hpp"
#include "core/model/zoom_level.hpp"
#include "app/timeline/timeline_text.hpp"

namespace qm {
namespace {

TimelineGeometry tenSecondsAt(double width) {
    TimelineGeometry g;
    g.width = width;
    g.height = 300;
    g.duration = 10;
    return g;
}

TEST(TimelineGeometry, MapsTimeToXAndBackAndZoomsAroundAnAnchor) {
    TimelineGeometry g = tenSecondsAt(1136);
    EXPECT_DOUBLE_EQ(g.pointsPerSecond(), 100);
    EXPECT_DOUBLE_EQ(g.x(0), 124);
    EXPECT_DOUBLE_EQ(g.x(10), 1124);
    EXPECT_DOUBLE_EQ(g.time(624), 5);
    EXPECT_DOUBLE_EQ(g.largestScroll(), 0);

    g.setZoom(0.5, 624);
    EXPECT_NEAR(g.x(5), 624, 1e-9);
    EXPECT_NEAR(g.pointsPerSecond(), 100 * std::sqrt(60.0), 1e-9);

    // Near the start the clamp moves the content instead: time 0 never leaves x 124.
    g.setZoom(0, 624);
    g.setZoom(1, 100);
    EXPECT_DOUBLE_EQ(g.scrollX, 0);
    EXPECT_DOUBLE_EQ(g.x(0), 124);

    // Levels outside 0...1 are clamped, and at level 0 the scroll is always 0.
    g.setZoom(7, 800);
    EXPECT_DOUBLE_EQ(g.zoomLevel, 1);
    g.scrollX = 500;
    g.setZoom(-3, 800);
    EXPECT_DOUBLE_EQ(g.zoomLevel, 0);
    EXPECT_DOUBLE_EQ(g.scrollX, 0);

    EXPECT_NEAR(TimelineGeometry::levelStep(1.4), 0.0822, 1e-4);
    EXPECT_NEAR(TimelineGeometry::levelStep(1 / 1.4), -0.0822, 1e-4);
    EXPECT_DOUBLE_EQ(TimelineGeometry::levelStep(1), 0);
}

TEST(TimelineGeometry, EmptyProjectsAndNarrowViewsStillLayOut) {
    EXPECT_DOUBLE_EQ(TimelineGeometry::layoutDuration(0), 0.1);
    TimelineGeometry g = tenSecondsAt(100);
    EXPECT_DOUBLE_EQ(g.visibleSpan(), 10);
    EXPECT_DOUBLE_EQ(g.pointsPerSecond(), 1);
}

TEST(TimelineGeometry, OptionalRowsStackInTheirOrderAndLayoutsNeedACamera) {
    TimelineGeometry g = tenSecondsAt(800);
    const std::set<ExtraTrack> all{ExtraTrack::keystrokes, ExtraTrack::masks, ExtraTrack::layouts, ExtraTrack::callouts};
    auto rows = g.rows(all, true);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (TimelineRow{ExtraTrack::layouts, {0, 158, 800, 34}}));
    EXPECT_EQ(rows[3], (TimelineRow{ExtraTrack::keystrokes, {0, 284, 800, 34}}));
    rows = g.rows(all, false);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].track, ExtraTrack::masks);
    EXPECT_DOUBLE_EQ(rows[0].rect.y, 158);
    EXPECT_TRUE(g.rows({}, true).empty());
}

TEST(TimelineGeometry, TickIntervalFollowsTheScale) {
    struct Case {
        double pointsPerSecond, interval;
    } cases[] = {{100, 1}, {300, 0.5}, {0.05, 3600}, {900, 0.1}, {1000, 0.1}, {10, 10}, {6, 15}, {0.1, 1200}};
    for (const auto& c : cases) {
        TimelineGeometry g = tenSecondsAt(1136);
        g.duration = 1000.0 / c.pointsPerSecond;  // 1000 visible points
        EXPECT_DOUBLE_EQ(g.tickInterval(), c.interval) << c.pointsPerSecond;
    }
}

TEST(TimelineGeometry, PlayheadBadgeAndPagingWhilePlaying) {
    EXPECT_DOUBLE_EQ(TimelineGeometry::badgeWidth("1:05.50"), 58.2);
    TimelineGeometry g = tenSecondsAt(1136);
    auto placed = g.placePlayhead(65.5, false);
    EXPECT_EQ(placed.text, "1:05.50");
    EXPECT_DOUBLE_EQ(placed.badgeWidth, 58.2);
    EXPECT_EQ(g.placePlayhead(3600, false).badgeWidth, 78);

    // At zoom 0.5 a playhead at 93% of the width pages so it sits at 15%.
    g.setZoom(0.5, 124);
    const double t = g.time(0.93 * 1136);
    placed = g.placePlayhead(t, false);
    EXPECT_FALSE(placed.paged);
    EXPECT_NEAR(placed.x, 0.93 * 1136, 1e-9);
    placed = g.placePlayhead(t, true);
    EXPECT_TRUE(placed.paged);
    EXPECT_NEAR(placed.x, 170.4, 1e-9);
    EXPECT_FALSE(placed.hidden);

    // Under the header column it hides and does not page.
    g.scrollX = g.pointsPerSecond() * 2 + 124 - 60;  // time 2 at x 60
    placed = g.placePlayhead(2, true);
    EXPECT_FALSE(placed.paged);
    EXPECT_TRUE(placed.hidden);
    EXPECT_NEAR(placed.x, 60, 1e-9);
}

TEST(TimelineText, ClipLabelsSpeedsAndSegmentTexts) {
    struct ClipCase {
        double start, end, speed, volume;
        const char* label;
    } clips[] = {{0, 7, 1, 1, "7s"},           {0, 24.8, 2, 0.5, "12s · 2× · 50%"}, {0, 0.4, 1, 0, "0s · 0%"},
                 {0, 2.5, 1, 1.999, "3s · 199%"}, {0, 3, 1.5, 1, "2s · 1.5×"},      {0, 1, 0.25, 1, "4s · 0.25×"}};
    for (const auto& c : clips) {
        Clip clip;
        clip.sourceStart = c.start;
        clip.sourceEnd = c.end;
        clip.speed = c.speed;
        clip.volume = c.volume;
        EXPECT_EQ(timelineClipLabel(clip), c.label);
    }
    EXPECT_EQ(timelineSpeedLabel(1.25), "1.2×");
    EXPECT_EQ(timelineSpeedLabel(16), "16×");

    ZoomSegment zoom;
    zoom.mode = ZoomMode::manual;
    zoom.level = 2;
    EXPECT_EQ(timelineZoomText(zoom), "2× · Manual");
    EXPECT_EQ(timelineZoomSymbol(zoom), "plus.magnifyingglass");
    zoom.style = ZoomStyle::lens;
    zoom.mode = ZoomMode::automatic;
    zoom.level = 1.25;
    EXPECT_EQ(timelineZoomText(zoom), "Lens 1.3× · Auto");
    zoom.origin = ZoomOrigin::ai;
    EXPECT_EQ(timelineZoomSymbol(zoom), "sparkles");

    auto secret = [](std::vector<std::optional<std::string>> labels) {
        MaskSegment mask;
        mask.isAutoRedaction = true;
        for (auto& label : labels) mask.regions.push_back(MaskRegion({}, label));
        return timelineMaskText(mask);
    };
    EXPECT_EQ(secret({"Card number", "Card number", "Card number"}), "Hidden card number");
    EXPECT_EQ(secret({"Email address", "API key"}), "Hidden secrets (2)");
    EXPECT_EQ(secret({std::nullopt, std::nullopt, std::nullopt}), "Hidden secrets (3)");
    EXPECT_EQ(secret({"API key", std::nullopt}), "Hidden API key");
    MaskSegment highlight;
    highlight.kind = MaskKind::highlight;
    EXPECT_EQ(timelineMaskText(highlight), "Highlight");
    EXPECT_EQ(timelineMaskSymbol(highlight), "light.max");
    EXPECT_EQ(lowercasingFirstLetter(""), "");

    CalloutSegment badge;
    badge.number = 7;
    EXPECT_EQ(timelineCalloutText(badge), "Step 7");
    EXPECT_EQ(timelineCalloutSymbol(badge), "7.circle.fill");
    badge.number = 75;
    EXPECT_EQ(timelineCalloutText(badge), "Step 75");
    EXPECT_EQ(timelineCalloutSymbol(badge), "50.circle.fill");
    badge.text = " ";
    EXPECT_EQ(timelineCalloutText(badge), " ");
}

// One zoom reads the same on its block and in the zoom editor, halves rounded away from
// zero in both, also for a level stored a hair below its half (1.65).
TEST(TimelineText, AZoomLevelReadsTheSameOnTheBlockAndInTheEditor) {
    for (const double level : {1.65, 2.05, 1.25, 2.0, 3.35}) {
        ZoomSegment zoom;
        zoom.level = level;
        const std::string block = timelineZoomText(zoom);
        char editor[32];
        std::snprintf(editor, sizeof editor, "%.1f", shownZoomLevel(1 / (1 / level)));
        char expected[32];
        std::snprintf(expected, sizeof expected, "%g", std::stod(editor));
        EXPECT_EQ(block.substr(0, block.find("×")), expected) << level;
    }
    ZoomSegment zoom;
    zoom.level = 1.65;
    EXPECT_EQ(timelineZoomText(zoom), "1.7× · Auto");
}

// A label too long for its block loses whole words from its end, never half a word, and
// never ends on a separator.
TEST(TimelineText, ALabelIsShortenedAtAWord) {
    const auto characters = [](const std::string& text) {
        double n = 0;
        for (unsigned char c : text) n += (c & 0xC0) != 0x80;  // one per character
        return n;
    };
    struct Case {
        const char* text;
        double width;
        const char* expected;
    } cases[] = {
        {"1.7× · Auto", 20, "1.7× · Auto"},
        {"1.7× · Auto", 10, "1.7×"},
        {"1.7× · Auto", 6, "1.7×"},
        {"1.7× · Auto", 3, ""},
        {"2× · Manual", 7, "2×"},
        {"Lens 1.3× · Auto", 10, "Lens 1.3×"},
        {"Hidden secrets (3)", 15, "Hidden secrets"},
        {"Hidden secrets (3)", 5, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(wordsThatFit(c.text, c.width, characters), c.expected) << c.text << " in " << c.width;
}

TEST(TimelineText, NearestFilmstripFrame) {
    const std::vector<double> times{1, 2, 4};
    EXPECT_EQ(nearestThumbnailIndex({}, 3), std::nullopt);
    EXPECT_EQ(nearestThumbnailIndex(times, 0), 0u);
    EXPECT_EQ(nearestThumbnailIndex(times, 1.4), 0u);
    EXPECT_EQ(nearestThumbnailIndex(times, 1.5), 1u);  // a tie goes to the later frame
    EXPECT_EQ(nearestThumbnailIndex(times, 3.1), 2u);
    EXPECT_EQ(nearestThumbnailIndex(times, 9), 2u);
}

}  // namespace
}  // namespace qm
