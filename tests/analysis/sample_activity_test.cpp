#include <gtest/gtest.h>

#include "analysis/screen_activity.hpp"
#include "generated/sample_screen_video.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

bool covers(const std::vector<TimeRange>& ranges, double t) {
    for (const TimeRange& r : ranges) {
        if (r.start <= t && t <= r.end) return true;
    }
    return false;
}

bool touches(const std::vector<TimeRange>& ranges, const TimeRange& stretch) {
    for (const TimeRange& r : ranges) {
        if (r.start < stretch.end && stretch.start < r.end) return true;
    }
    return false;
}

// The sample's screen at a reduced size: its bar charts sway all the time, the sidebar
// selection changes at the clicks of 2.5 s ("Tasks") and 3.7 s ("Roadmap"), the notes field
// takes focus at 8.0 s and is typed into from 8.3 s, and sharing is confirmed at 11.5 s.
TEST(ScreenActivity, TheSampleScreensPageChangesAreActiveAndItsStillStretchesAreNot) {
    testing::TempFolder folder;
    DemoProjectOptions options;
    options.width = 800;
    options.height = 500;
    options.fps = 10;
    const auto url = folder.path() / "screen.mov";
    writeScreenVideo(url, options);
    const auto ranges = ScreenActivityAnalyzer::activeRanges(url, options.duration, 2, 0.005, {});
    EXPECT_TRUE(covers(ranges, 2.5)) << "the click that selects Tasks";
    EXPECT_TRUE(covers(ranges, 3.7)) << "the click that selects Roadmap";
    // Only the swaying charts move here: below 2.5 times the recording's median change.
    for (const TimeRange still : {TimeRange{0, 2.0}, TimeRange{4.0, 7.5}, TimeRange{12.0, 14.0}}) {
        EXPECT_FALSE(touches(ranges, still)) << still.start << " to " << still.end;
    }
}

}  // namespace
}  // namespace qm
