#include "platform/media/video_reader.hpp"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "media_test_support.hpp"
#include "platform/media/media_error.hpp"

namespace qm {
namespace {

using testing::ScratchFolder;

// 30 frames at 10 fps with a key frame every 5: frame i at i / 10 s shows greyOfFrame(i).
class VideoReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder;
        MovieWriterSettings settings = testing::videoSettings(32, 32, 10);
        settings.video->maxKeyFrameInterval = 5;
        testing::writeGreyMovie(movie(), 30, 10, settings);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static std::filesystem::path movie() { return *folder_ / "grey.mov"; }

    static int frameIndex(const VideoFrame& frame) { return static_cast<int>(std::lround(frame.time * 10)); }
    static void expectShows(const std::optional<VideoFrame>& frame, int index) {
        ASSERT_TRUE(frame);
        EXPECT_EQ(frameIndex(*frame), index);
        EXPECT_NEAR(frame->pixels->pixel(16, 16)[1], testing::greyOfFrame(index), 3);
    }

    static ScratchFolder* folder_;
};
ScratchFolder* VideoReaderTest::folder_ = nullptr;

TEST_F(VideoReaderTest, SeekHandsOutTheFrameOnScreenThenTheRest) {
    VideoReader reader(movie());
    EXPECT_NEAR(reader.duration(), 3.0, 1e-6);
    struct Case {
        double time;
        int first;
    };
    // Between frames, exactly on one, across key frames, before the start and past the end.
    for (const Case c : {Case{1.25, 12}, Case{1.2, 12}, Case{0.0, 0}, Case{2.71, 27}, Case{0.49, 4}, Case{-3, 0},
                         Case{99, 29}}) {
        reader.seek(c.time);
        const auto first = reader.nextFrame();
        expectShows(first, c.first);
        if (c.first + 1 < 30) expectShows(reader.nextFrame(), c.first + 1);
        else EXPECT_FALSE(reader.nextFrame());
    }
}

TEST_F(VideoReaderTest, FramesComeInOrderAndEachPictureIsItsOwn) {
    VideoReader reader(movie());
    std::shared_ptr<const PixelBuffer> previous;
    for (int i = 0; i < 30; ++i) {
        const auto frame = reader.nextFrame();
        expectShows(frame, i);
        EXPECT_NE(frame->pixels, previous);
        previous = frame->pixels;
    }
    EXPECT_FALSE(reader.nextFrame());
    EXPECT_FALSE(reader.nextFrame());
}

TEST_F(VideoReaderTest, HeldPicturesKeepTheirFrameAndReleasedOnesAreFilledAgain) {
    VideoReader reader(movie());
    // Hold every other frame while reading on: the held ones must never be refilled.
    std::vector<std::pair<int, std::shared_ptr<const PixelBuffer>>> held;
    std::set<const PixelBuffer*> released;
    bool reused = false;
    for (int i = 0; i < 30; ++i) {
        const auto frame = reader.nextFrame();
        expectShows(frame, i);
        reused = reused || released.count(frame->pixels.get()) > 0;
        if (i % 2 == 0 && held.size() < 6) {
            held.emplace_back(i, frame->pixels);
        } else {
            released.insert(frame->pixels.get());
        }
    }
    for (const auto& [index, picture] : held) {
        EXPECT_NEAR(picture->pixel(16, 16)[1], testing::greyOfFrame(index), 3) << index;
    }
    // A picture let go of is filled with a later frame instead of a fresh one being made.
    EXPECT_TRUE(reused);
}

TEST_F(VideoReaderTest, RefusesFilesWithoutPictures) {
    ScratchFolder folder;
    const auto sound = folder / "sound.mov";
    {
        MovieWriter writer(sound, testing::soundSettings(48000, 1));
        writer.appendAudio(std::vector<float>(4800, 0.1f));
        writer.finish();
    }
    try {
        VideoReader reader(sound);
        FAIL() << "opened a file without video";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code, MediaErrorCode::noVideoTrack);
    }
    try {
        VideoReader reader(folder / "absent.mov");
        FAIL() << "opened a missing file";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code, MediaErrorCode::cannotOpen);
    }
}

}  // namespace
}  // namespace qm
