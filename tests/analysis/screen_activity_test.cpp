#include "analysis/screen_activity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "analysis/frame_sampler.hpp"
#include "analysis/grey_thumbnail.hpp"
#include "core/package/file_io.hpp"
#include "generated/sample_screen_video.hpp"
#include "support/render_test_support.hpp"
#include "support/vision_fixtures.hpp"

namespace qm {
namespace {

using testing::TempFolder;

TEST(ScreenActivity, SampleTimesFollowTheRateAndIncludeAnEndTheyLandOn) {
    struct Case {
        double end, step;
        std::vector<double> times;
    };
    const Case cases[] = {
        {1.0, 0.5, {0, 0.5, 1.0}}, {1.2, 0.5, {0, 0.5, 1.0}}, {0.0, 0.5, {0}}, {3.0, INFINITY, {0}},  // a rate of zero
        {3.0, -0.5, {}},  // a negative rate samples nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenActivityAnalyzer::sampleTimes(0, c.end, c.step), c.times) << c.end << " by " << c.step;
    }
    EXPECT_EQ(ScreenActivityAnalyzer::sampleTimes(0, 10, 1.0 / 2).size(), 21u);
    // Steps that would never end are refused rather than looping forever.
    EXPECT_THROW(ScreenActivityAnalyzer::sampleTimes(0, 10, 0), std::invalid_argument);
    EXPECT_THROW(ScreenActivityAnalyzer::sampleTimes(0, 10, NAN), std::invalid_argument);
    EXPECT_THROW(ScreenActivityAnalyzer::activeRanges("/nonexistent.mov", 10, INFINITY, 0.01, {}),
                 std::invalid_argument);
}

std::vector<ActivityStep> stepsOf(const std::vector<double>& differences) {
    std::vector<ActivityStep> steps;
    for (std::size_t i = 0; i < differences.size(); ++i) steps.push_back({i * 0.5, (i + 1) * 0.5, differences[i]});
    return steps;
}

TEST(ScreenActivity, RangesAreStepsAboveTheRecordingsOwnThreshold) {
    struct Case {
        const char* name;
        std::vector<double> differences;  // step i runs from i × 0.5 to (i + 1) × 0.5
        std::vector<TimeRange> ranges;
    };
    std::vector<double> one(20, 0.0);
    one[6] = 0.2;  // 3.0 to 3.5
    std::vector<double> touching = one;
    touching[7] = 0.2;  // 3.5 to 4.0
    std::vector<double> apart = one;
    apart[8] = 0.2;  // 4.0 to 4.5
    const Case cases[] = {
        {"still screen", std::vector<double>(20, 0.0), {}},
        {"one change", one, {{3.0, 3.5}}},
        {"touching changes merge", touching, {{3.0, 4.0}}},
        {"a gap keeps two ranges", apart, {{3.0, 3.5}, {4.0, 4.5}}},
        // Median 0.03 (the upper middle), threshold 0.075: only the step above it counts.
        {"relative threshold", {0.02, 0.04, 0.01, 0.03, 0.08}, {{2.0, 2.5}}},
        {"no steps", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenActivityAnalyzer::rangesFromSteps(stepsOf(c.differences), 0.01), c.ranges) << c.name;
    }
    EXPECT_DOUBLE_EQ(ScreenActivityAnalyzer::threshold(stepsOf({0.01, 0.02, 0.03, 0.04}), 0.001), 0.075);
    EXPECT_DOUBLE_EQ(ScreenActivityAnalyzer::threshold(stepsOf({0, 0, 0}), 0.02), 0.02);
    EXPECT_DOUBLE_EQ(ScreenActivityAnalyzer::threshold(stepsOf({NAN, NAN, NAN}), 0.02), 0.02);
}

TEST(ScreenActivity, ThumbnailsAverageTheWholePictureAndDifferByMeanGreyChange) {
    QImage half(100, 60, QImage::Format_ARGB32_Premultiplied);
    half.fill(Qt::black);
    QPainter(&half).fillRect(0, 0, 50, 60, Qt::white);
    const GreyThumbnail a = makeGreyThumbnail(*testing::pixelBufferOf(half), 48, 30);
    ASSERT_EQ(a.bytes.size(), 1440u);
    EXPECT_EQ(a.bytes[0], 255);
    EXPECT_EQ(a.bytes[47], 0);
    QImage black(100, 60, QImage::Format_ARGB32_Premultiplied);
    black.fill(Qt::black);
    const GreyThumbnail b = makeGreyThumbnail(*testing::pixelBufferOf(black), 48, 30);
    EXPECT_NEAR(thumbnailDifference(a, b), 0.5, 0.01);
    EXPECT_EQ(thumbnailDifference(a, a), 0.0);
    EXPECT_EQ(thumbnailDifference(a, makeGreyThumbnail(*testing::pixelBufferOf(black), 64, 40)), 1.0);
    EXPECT_EQ(thumbnailDifference(GreyThumbnail{}, GreyThumbnail{}), 1.0);
}

// A 10-second, 64 × 40 movie at 10 frames a second: grey, with a white block from 3.0 s on.
const std::filesystem::path& steppedMovie() {
    static TempFolder folder;
    static const std::filesystem::path url = [] {
        const auto path = folder.path() / "stepped.mov";
        testing::writeMovie(path, 64, 40, 10, 100, [](int i) {
            QImage image(64, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(90, 90, 90));
            if (i >= 30) QPainter(&image).fillRect(0, 0, 32, 40, Qt::white);
            return image;
        });
        return path;
    }();
    return url;
}

TEST(FrameSampler, HandsOutTheFrameOnScreenAtEachTimeUntilTheBodyStops) {
    const FrameSampler sampler(steppedMovie());
    EXPECT_NEAR(sampler.duration(), 10.0, 0.05);
    std::vector<double> seen;
    std::vector<int> widths;
    sampler.frames({0, 2.9, 3.0, 9.95, 10.0, 12.0}, Size2{16, 16},
                   [&](double t, const std::shared_ptr<const PixelBuffer>& image) {
                       seen.push_back(t);
                       widths.push_back(image->width);
                       // The white block appears with the frame stamped 3.0.
                       const std::uint8_t left = image->pixel(0, 0)[1];
                       EXPECT_EQ(left > 200, t >= 3.0) << t;
                       return true;
                   });
    EXPECT_EQ(seen, (std::vector<double>{0, 2.9, 3.0, 9.95, 10.0}));  // 12 s lies past the end
    EXPECT_EQ(widths, std::vector<int>(5, 16));                       // 64 × 40 fitted into 16 × 16

    int calls = 0;
    sampler.frames({0, 1, 2}, std::nullopt, [&](double, const std::shared_ptr<const PixelBuffer>& image) {
        EXPECT_EQ(image->width, 64);
        ++calls;
        return false;
    });
    EXPECT_EQ(calls, 1);
}

TEST(FrameSampler, AFileThatIsNotAMovieHasNoFramesAndNoDuration) {
    TempFolder folder;
    const auto notMovie = folder.path() / "notes.mov";
    writeFileAtomically(notMovie, "plain text, not a movie");
    for (const auto& url : {notMovie, folder.path() / "missing.mov"}) {
        const FrameSampler sampler(url);
        EXPECT_EQ(sampler.duration(), 0.0);
        int calls = 0;
        sampler.frames({0, 1}, std::nullopt,
                       [&](double, const std::shared_ptr<const PixelBuffer>&) { return ++calls > 0; });
        EXPECT_EQ(calls, 0);
    }
    // Cancellation is still tested before each time.
    EXPECT_THROW(FrameSampler(notMovie).frames({0}, std::nullopt, {}, [] { return true; }), CancellationError);
    // A body's error ends the walk at once.
    int calls = 0;
    EXPECT_THROW(FrameSampler(steppedMovie())
                     .frames({0, 1}, std::nullopt,
                             [&](double, const std::shared_ptr<const PixelBuffer>&) -> bool {
                                 ++calls;
                                 throw std::runtime_error("stop");
                             }),
                 std::runtime_error);
    EXPECT_EQ(calls, 1);
}

TEST(ScreenActivity, FindsTheOneChangeOfAMovieAndReportsProgressEveryEighthFrame) {
    std::vector<double> progress;
    const auto ranges =
        ScreenActivityAnalyzer::activeRanges(steppedMovie(), 10, 2, 0.01, [&](double f) { progress.push_back(f); });
    EXPECT_EQ(ranges, (std::vector<TimeRange>{{2.5, 3.0}}));
    EXPECT_EQ(progress, (std::vector<double>{8.0 / 21, 16.0 / 21, 1.0}));
    // Unreadable movie: no steps, progress 1.0, no ranges.
    progress.clear();
    EXPECT_TRUE(ScreenActivityAnalyzer::activeRanges("/nonexistent.mov", 10, 2, 0.01, [&](double f) {
                    progress.push_back(f);
                }).empty());
    EXPECT_EQ(progress, std::vector<double>{1.0});
    EXPECT_THROW(ScreenActivityAnalyzer::activeRanges(steppedMovie(), 10, 2, 0.01, {}, [] { return true; }),
                 CancellationError);
}

}  // namespace
}  // namespace qm
