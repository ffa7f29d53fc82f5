// The sequential frame reader on a generated 30 frames-per-second movie: every frame once
// when walking forward, the restart rules for steps back and jumps ahead, the end of the
// movie, and movies without video.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/media/media_error.hpp"
#include "platform/media/movie_writer.hpp"
#include "platform/media/sequential_frame_reader.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

using testing::TempFolder;

// A 12-second movie of 360 frames, 32 × 24 pixels.
class FrameReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TempFolder();
        movie = folder->path() / "thirty.mov";
        VideoEncoding video;
        video.width = 32;
        video.height = 24;
        video.frameRate = 30;
        video.speedPreset = "ultrafast";
        MovieWriterSettings settings;
        settings.video = video;
        MovieWriter writer(movie, settings);
        PixelBuffer picture(32, 24);
        for (int i = 0; i < 360; ++i) {
            const std::uint8_t level = static_cast<std::uint8_t>(i % 200);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 32; ++x) {
                    std::uint8_t* p = picture.row(y) + x * 4;
                    p[0] = p[1] = p[2] = level;
                    p[3] = 255;
                }
            writer.appendVideoFrame(picture, i);
        }
        writer.finish();
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    static double frameTime(int i) { return i / 30.0; }
    static TempFolder* folder;
    static std::filesystem::path movie;
};
TempFolder* FrameReaderTest::folder = nullptr;
std::filesystem::path FrameReaderTest::movie;

TEST_F(FrameReaderTest, WalkingForwardDecodesEveryFrameOnceWithOneStart) {
    SequentialFrameReader reader(movie);
    EXPECT_NEAR(reader.duration(), 12, 0.05);
    std::shared_ptr<const PixelBuffer> previous;
    for (int i = 0; i < 90; ++i) {
        auto frame = reader.frameAtOrBefore(frameTime(i));
        ASSERT_TRUE(frame);
        EXPECT_NEAR(frame->time, frameTime(i), 1e-6);
        EXPECT_NE(frame->pixels, previous);
        previous = frame->pixels;
    }
    EXPECT_EQ(reader.startCount(), 1);
    EXPECT_EQ(reader.lastStartTime(), 0);
    // The same time again is the very same picture; a time between frames the earlier one.
    EXPECT_EQ(reader.frameAtOrBefore(frameTime(89))->pixels, previous);
    EXPECT_EQ(reader.frameAtOrBefore(frameTime(89) + 0.01)->pixels, previous);
    EXPECT_EQ(reader.startCount(), 1);
}

TEST_F(FrameReaderTest, ConvertsOnlyTheFramesHandedOut) {
    // A caller at a quarter of the movie's rate, then one far ahead: the frames it skips and
    // those decoded on the way to a restart's target are never converted.
    SequentialFrameReader reader(movie);
    int requests = 0;
    for (int i = 0; i < 120; i += 4, ++requests) {
        auto frame = reader.frameAtOrBefore(frameTime(i) + 0.01);
        ASSERT_TRUE(frame);
        EXPECT_NEAR(frame->time, frameTime(i), 1e-6);
        EXPECT_NEAR(frame->pixels->pixel(16, 12)[1], i % 200, 3) << "frame " << i;
    }
    EXPECT_EQ(reader.conversionCount(), requests);
    auto far = reader.frameAtOrBefore(frameTime(300));
    ASSERT_TRUE(far);
    EXPECT_NEAR(far->pixels->pixel(16, 12)[1], 300 % 200, 3);
    EXPECT_EQ(reader.startCount(), 2);
    EXPECT_EQ(reader.conversionCount(), requests + 1);
}

TEST_F(FrameReaderTest, RestartsOnStepsBackButNotWithinTolerance) {
    SequentialFrameReader reader(movie);
    auto at100 = reader.frameAtOrBefore(frameTime(100));
    EXPECT_EQ(reader.lastStartTime(), frameTime(100) - 2.5);
    auto same = reader.frameAtOrBefore(frameTime(100) - 0.00005);
    EXPECT_EQ(same->pixels, at100->pixels);
    EXPECT_EQ(reader.startCount(), 1);
    auto back = reader.frameAtOrBefore(frameTime(100) - 0.001);
    EXPECT_EQ(reader.startCount(), 2);
    EXPECT_NEAR(reader.lastStartTime(), frameTime(100) - 0.001 - 2.5, 1e-9);
    EXPECT_NEAR(back->time, frameTime(99), 1e-6);
}

TEST_F(FrameReaderTest, RestartsOnJumpsOfMoreThanASecondAhead) {
    SequentialFrameReader reader(movie);
    reader.frameAtOrBefore(frameTime(30));  // current 1.0 s, next 1.0333 s
    auto near = reader.frameAtOrBefore(frameTime(31) + 0.9);
    EXPECT_EQ(reader.startCount(), 1);
    EXPECT_NEAR(near->time, frameTime(58), 1e-6);
    auto far = reader.frameAtOrBefore(frameTime(59) + 1.05);
    EXPECT_EQ(reader.startCount(), 2);
    EXPECT_NEAR(far->time, frameTime(90), 1e-6);
}

TEST_F(FrameReaderTest, FirstRequestsStartNoEarlierThanZero) {
    SequentialFrameReader early(movie);
    early.frameAtOrBefore(1.0);
    EXPECT_EQ(early.lastStartTime(), 0);
    SequentialFrameReader late(movie);
    auto frame = late.frameAtOrBefore(10.0);
    EXPECT_EQ(late.lastStartTime(), 7.5);
    EXPECT_NEAR(frame->time, 10.0, 1e-6);
}

TEST_F(FrameReaderTest, BeyondTheEndTheLastFrameKeepsComing) {
    SequentialFrameReader reader(movie);
    auto last = reader.frameAtOrBefore(11.98);
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->time, frameTime(359), 1e-6);
    for (double t : {12.0, 12.5, 12.9}) {
        auto frame = reader.frameAtOrBefore(t);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->pixels, last->pixels);
    }
    // Far beyond the end the reader starts again and still ends on the last frame.
    auto far = reader.frameAtOrBefore(20);
    ASSERT_TRUE(far);
    EXPECT_NEAR(far->time, frameTime(359), 1e-6);
    EXPECT_EQ(reader.startCount(), 2);
}

TEST_F(FrameReaderTest, AfterCancellingNothingNewIsDecodedUntilARestart) {
    SequentialFrameReader reader(movie);
    auto first = reader.frameAtOrBefore(0);
    reader.cancel();
    EXPECT_EQ(reader.frameAtOrBefore(frameTime(5))->pixels, reader.frameAtOrBefore(frameTime(6))->pixels);
    auto restarted = reader.frameAtOrBefore(frameTime(200));
    EXPECT_NEAR(restarted->time, frameTime(200), 1e-6);
}

TEST(FrameReader, ARecordingWithoutVideoOrFileFailsToOpen) {
    TempFolder folder;
    const auto sound = folder.path() / "sound.mov";
    {
        AudioEncoding audio;
        MovieWriterSettings settings;
        settings.audio = audio;
        MovieWriter writer(sound, settings);
        std::vector<float> silence(48000 * 2, 0.0f);
        writer.appendAudio(silence);
        writer.finish();
    }
    try {
        SequentialFrameReader reader(sound);
        FAIL() << "a movie without video opened";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code, MediaErrorCode::noVideoTrack);
        EXPECT_STREQ(error.what(), "The recording has no video track.");
    }
    EXPECT_THROW(SequentialFrameReader(folder.path() / "missing.mov"), MediaError);
}

}  // namespace
}  // namespace qm
