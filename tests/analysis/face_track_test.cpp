#include "analysis/face_track.hpp"

#include <gtest/gtest.h>

#include "core/package/file_io.hpp"
#include "support/render_test_support.hpp"
#include "support/vision_fixtures.hpp"

namespace qm {
namespace {

using testing::TempFolder;

TEST(FaceTrack, TheWidestFaceWinsAndTheEarlierOneOnATie) {
    struct Case {
        std::vector<ImageRect> faces;
        std::optional<ImageRect> chosen;
    };
    const ImageRect narrow{10, 10, 20, 20}, wide{50, 10, 30, 30}, twin{90, 10, 30, 25};
    const Case cases[] = {
        {{}, std::nullopt}, {{narrow, wide}, wide}, {{wide, narrow}, wide}, {{wide, twin}, wide}, {{twin, wide}, twin},
    };
    for (const Case& c : cases) EXPECT_EQ(FaceTrackBuilder::widestFace(c.faces), c.chosen);
}

TEST(FaceTrack, SmoothingLooksTwoSamplesAwayAndLeavesShortTracksAlone) {
    std::vector<FaceSample> track;
    for (int i = 0; i < 5; ++i) track.push_back({0.5 * i, i == 2 ? 1.0 : 0.0, 0.5});
    const auto smooth = FaceTrackBuilder::smoothed(track);
    const double expected[] = {0.25, 0, 0.5, 0, 0.25};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(smooth[i].x, expected[i]) << i;
        EXPECT_DOUBLE_EQ(smooth[i].y, 0.5);
        EXPECT_EQ(smooth[i].t, 0.5 * i);
    }
    const std::vector<FaceSample> two{{0, 0.1, 0.2}, {0.5, 0.9, 0.8}};
    EXPECT_EQ(FaceTrackBuilder::smoothed(two), two);
}

TEST(FaceTrack, ACacheIsTrustedOnlyWhenItIsAWellFormedTrack) {
    TempFolder folder;
    const auto cache = folder.path() / "faces.json";
    // An empty list is returned without even opening the (missing) movie.
    writeFileAtomically(cache, "[]");
    EXPECT_EQ(FaceTrackBuilder::build(folder.path() / "missing.mov", cache, {}), std::vector<FaceSample>{});
    writeFileAtomically(cache, FaceTrackBuilder::encodeCache({{0, 0.5, 0.4}, {0.5, 0.52, 0.41}}));
    EXPECT_EQ(FaceTrackBuilder::readCache(cache), (std::vector<FaceSample>{{0, 0.5, 0.4}, {0.5, 0.52, 0.41}}));

    const char* damaged[] = {
        "",
        "[{\"t\":0,\"x\":0.5,\"y\":0.4}",  // cut off
        "{\"t\":0,\"x\":0.5,\"y\":0.4}",   // not a list
        "[{\"t\":0,\"x\":0.5}]",           // a key missing
        "[{\"t\":0,\"x\":\"0.5\",\"y\":0.4}]",
        "[{\"t\":0,\"x\":7,\"y\":0.4}]",                                    // outside the frame
        "[{\"t\":1,\"x\":0.5,\"y\":0.4},{\"t\":0.5,\"x\":0.5,\"y\":0.4}]",  // going back in time
        "[{\"t\":0,\"x\":1e999,\"y\":0.4}]",
    };
    for (const char* text : damaged) {
        writeFileAtomically(cache, text);
        EXPECT_FALSE(FaceTrackBuilder::readCache(cache).has_value()) << text;
        // A damaged cache is analysed anew: here the movie is missing, so that fails.
        EXPECT_ANY_THROW(FaceTrackBuilder::build(folder.path() / "missing.mov", cache, {})) << text;
    }
    EXPECT_FALSE(FaceTrackBuilder::readCache(folder.path() / "none.json").has_value());
}

// 4 seconds of a 320 × 240 camera at 10 frames a second: the head moves from the left third
// to the right third at a steady pace, at a constant height.
constexpr double startX = 100, endX = 220, headY = 100, headSize = 40;
double headXAt(double t) { return startX + (endX - startX) * t / 4.0; }

const std::filesystem::path& movingFaceMovie() {
    static TempFolder folder;
    static const std::filesystem::path url = [] {
        const auto path = folder.path() / "camera.mov";
        testing::writeMovie(path, 320, 240, 10, 40,
                            [](int i) { return testing::faceFrame(320, 240, headXAt(i / 10.0), headY, headSize); });
        return path;
    }();
    return url;
}

TEST(FaceTrack, FollowsAMovingFaceTwiceASecondAndReadsTheCacheNextTime) {
    TempFolder folder;
    const auto cache = folder.path() / "faces.json";
    std::vector<double> progress;
    const auto track = FaceTrackBuilder::build(movingFaceMovie(), cache, [&](double f) { progress.push_back(f); });
    ASSERT_EQ(track.size(), 8u);
    for (std::size_t i = 0; i < track.size(); ++i) {
        const double t = 0.5 * static_cast<double>(i);
        EXPECT_EQ(track[i].t, t);
        // The face detector's box centre is within a few pixels of the painted head; the ends
        // are pulled in by the smoothing, which repeats the end samples.
        const double slack = (i < 2 || i > 5) ? 0.05 : 0.03;
        EXPECT_NEAR(track[i].x, headXAt(t) / 320, slack) << t;
        EXPECT_NEAR(track[i].y, headY / 240, 0.06) << t;
        if (i > 0) {
            EXPECT_GT(track[i].x, track[i - 1].x);
        }
    }
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_LT(progress.back(), 1.0);
    EXPECT_EQ(progress.size(), 8u);

    // The cache holds the smoothed track; the next call reads it without the movie.
    EXPECT_EQ(FaceTrackBuilder::readCache(cache), track);
    const auto moved = folder.path() / "elsewhere.mov";
    EXPECT_EQ(FaceTrackBuilder::build(moved, cache, {}), track);
    EXPECT_EQ(testing::strayFilesCount(folder.path(), {"faces.json"}), 0);
}

TEST(FaceTrack, ProgressCountsSampledTimesOfTheMovieAndCancellationWritesNoCache) {
    TempFolder folder;
    const auto url = folder.path() / "short.mov";
    testing::writeMovie(url, 160, 120, 10, 12, [](int) { return testing::faceFrame(160, 120, 80, 50, 20); });
    std::vector<double> progress;
    FaceTrackBuilder::build(url, folder.path() / "a.json", [&](double f) { progress.push_back(f); });
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress[0], 0.0);
    EXPECT_NEAR(progress[1], 0.5 / 1.2, 1e-3);
    EXPECT_NEAR(progress[2], 1.0 / 1.2, 1e-3);

    int checks = 0;
    EXPECT_THROW(FaceTrackBuilder::build(url, folder.path() / "b.json", {}, [&] { return ++checks > 1; }),
                 CancellationError);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "b.json"));
    // A movie without faces gives an empty track, which is cached too.
    const auto empty = folder.path() / "empty.mov";
    testing::writeMovie(empty, 160, 120, 10, 10, [](int) {
        QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(testing::faceFixtureBackground);
        return image;
    });
    EXPECT_TRUE(FaceTrackBuilder::build(empty, folder.path() / "c.json", {}).empty());
    EXPECT_EQ(readWholeFile(folder.path() / "c.json"), "[]");
}

}  // namespace
}  // namespace qm
