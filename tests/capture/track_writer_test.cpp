#include "capture/track_writer.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <thread>

#include "capture_test_support.hpp"
#include "core/capture/capture_error.hpp"
#include "platform/media/media_probe.hpp"

namespace qm {
namespace {

using testing::ScratchFolder;

constexpr std::int64_t second = nanosPerSecond;

// 120 screen frames stamped over 0–4 s of host time, one of them delivered twice, with the
// take paused from 1 s to 3 s: the file holds 60 frames, 1/30 s apart from zero, and the
// clock one pause record.
TEST(TrackWriter, FramesStampedThroughThePausableClockLeaveNoGap) {
    ScratchFolder folder;
    auto clock = std::make_shared<RecordingClock>();
    auto writer = std::make_shared<TrackWriter>(folder / "screen.mov", TrackKind::video(64, 48, CaptureCodec::h264, 30, 1'000'000));
    writer->start();
    const auto handler = writeSampleAtClockTime(clock, writer);
    const HostTime base = 1000 * second;  // host clocks do not start at zero
    clock->startAt(base);
    auto hostOf = [&](int i) { return base + i * second / 30; };
    int expected = 0;
    for (int i = 0; i < 120; ++i) {
        if (i == 30) clock->pauseAt(base + 1 * second);
        if (i == 90) clock->resumeAt(base + 3 * second);
        const auto picture = testing::solidPicture(64, 48, static_cast<std::uint8_t>(i * 2), 0, 0);
        if (clock->mediaTimeForHostTime(hostOf(i))) ++expected;
        handler(CaptureSample::video(picture), hostOf(i));
        if (i == 10) handler(CaptureSample::video(picture), hostOf(i));  // the repeated time
        // Let the encoder keep up, so that no frame meets a full queue.
        while (writer->appendedCount() < expected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    clock->stop();
    ASSERT_TRUE(writer->finish());
    EXPECT_EQ(writer->droppedCount(), 0);

    const auto times = testing::readableFrameTimes(folder / "screen.mov");
    ASSERT_EQ(times.size(), 60u);
    for (std::size_t k = 0; k < times.size(); ++k) EXPECT_NEAR(times[k], k / 30.0, 1e-4) << "frame " << k;
    EXPECT_NEAR(times.back(), 1.9667, 1e-3);
    const auto pauses = clock->pauseRecords();
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0], (RecordingManifest::Pause{1.0, 2.0}));
}

TEST(TrackWriter, TakesOnlySamplesThatMoveTheTrackForward) {
    ScratchFolder folder;
    TrackWriter writer(folder / "screen.mov", TrackKind::video(32, 32, CaptureCodec::h264, 30, 500'000));
    const auto picture = testing::solidPicture(32, 32, 200, 100, 50);
    const auto frame = CaptureSample::video(picture);
    EXPECT_FALSE(writer.append(frame, 0)) << "before start";
    writer.start();
    writer.start();  // a second start does nothing
    EXPECT_TRUE(writer.append(frame, 0));
    EXPECT_FALSE(writer.append(frame, 0)) << "the same time again";
    EXPECT_FALSE(writer.append(frame, -1));
    EXPECT_FALSE(writer.append(CaptureSample::audio(std::make_shared<std::vector<float>>(960, 0.f), 2), second))
        << "sound is not taken by a video track";
    EXPECT_TRUE(writer.append(frame, second / 2));
    EXPECT_EQ(writer.lastPTS(), second / 2);
    EXPECT_TRUE(writer.finish());
    EXPECT_FALSE(writer.finish()) << "a second finish";
    EXPECT_FALSE(writer.append(frame, second)) << "after finish";
    EXPECT_EQ(writer.appendedCount(), 2);
    EXPECT_EQ(testing::readableFrameTimes(folder / "screen.mov").size(), 2u);
}

TEST(TrackWriter, UnstartedWritersNeitherFinishNorWrite) {
    ScratchFolder folder;
    TrackWriter neverStarted(folder / "a.mov", TrackKind::audio(1));
    EXPECT_FALSE(neverStarted.finish());
    TrackWriter cancelled(folder / "b.mov", TrackKind::audio(1));
    cancelled.cancel();
    EXPECT_TRUE(cancelled.isFinished());
    EXPECT_THROW(cancelled.start(), CaptureError);
}

TEST(TrackWriter, RefusesVideoSizesOutsideTheRangeWithTheSizeSentence) {
    ScratchFolder folder;
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{1, 1080}, Case{16385, 1080}, Case{1920, 0}}) {
        try {
            TrackWriter writer(folder / "screen.mov", TrackKind::video(c.width, c.height, CaptureCodec::h264, 30, 1'000'000));
            ADD_FAILURE() << c.width << "x" << c.height << " was accepted";
        } catch (const CaptureError& e) {
            EXPECT_EQ(std::string(e.what()), "Could not set up the video encoder. " + videoSizeText(c.width, c.height));
        }
    }
}

TEST(TrackWriter, WritesFragmentedMoviesWithTheRecordingSettings) {
    ScratchFolder folder;
    struct Case {
        CaptureCodec codec;
        const char* name;
        const char* tag;
    };
    for (const Case c : {Case{CaptureCodec::h264, "h264", "avc1"}, Case{CaptureCodec::hevc, "hevc", "hvc1"}}) {
        const auto path = folder / (std::string(c.name) + ".mov");
        TrackWriter writer(path, TrackKind::video(96, 64, c.codec, 30, 800'000));
        writer.start();
        for (int i = 0; i < 20; ++i) {
            while (!writer.append(CaptureSample::video(testing::noisePicture(96, 64, i)), i * second / 30))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(writer.finish());
        const MediaInfo info = probeMedia(path);
        ASSERT_TRUE(info.video);
        EXPECT_EQ(info.video->codecName, c.name);
        EXPECT_EQ(info.video->codecTag, c.tag);
        EXPECT_EQ(info.video->colorPrimaries, "bt709");
        EXPECT_EQ(info.video->colorMatrix, "bt709");
        EXPECT_FALSE(info.video->hasFrameReordering);
        EXPECT_EQ(info.video->frameCount, 20);
    }
}

// Live capture converts a picture's colours in bands side by side: every band must land in
// its own rows, its colour included.
TEST(TrackWriter, ColoursSurviveTheBandedConversionOfLiveCapture) {
    ScratchFolder folder;
    const int w = 320, h = 480;
    auto picture = std::make_shared<PixelBuffer>(w, h);
    auto colourOfRow = [](int y) {
        return std::array<int, 3>{40 + y * 170 / 480, 200 - y * 150 / 480, (y / 60) % 2 ? 220 : 30};  // r, g, b
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto c = colourOfRow(y);
            std::uint8_t* p = picture->row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(c[2]), p[1] = static_cast<std::uint8_t>(c[1]), p[2] = static_cast<std::uint8_t>(c[0]), p[3] = 255;
        }
    {
        TrackWriter writer(folder / "screen.mov", TrackKind::video(w, h, CaptureCodec::h264, 30, 20'000'000));
        writer.start();
        ASSERT_TRUE(writer.append(CaptureSample::video(picture), 0));
        ASSERT_TRUE(writer.finish());
    }
    const auto frame = testing::firstFrame(folder / "screen.mov");
    ASSERT_TRUE(frame);
    for (int y = 4; y < h - 4; y += 8) {
        if (y % 60 < 4 || y % 60 > 56) continue;  // the blue steps themselves blur a little
        const auto c = colourOfRow(y);
        const std::uint8_t* p = frame->pixels->pixel(w / 2, y);
        EXPECT_NEAR(p[2], c[0], 12) << "row " << y;
        EXPECT_NEAR(p[1], c[1], 12) << "row " << y;
        EXPECT_NEAR(p[0], c[2], 12) << "row " << y;
    }
}

TEST(TrackWriter, DropsVideoWhenTheEncoderFallsBehindAndCountsHonestly) {
    ScratchFolder folder;
    TrackWriter writer(folder / "screen.mov", TrackKind::video(1280, 720, CaptureCodec::h264, 60, 8'000'000),
                       TrackWriter::Options{"medium", 2.0});
    writer.start();
    std::vector<std::shared_ptr<PixelBuffer>> pictures;
    for (int i = 0; i < 4; ++i) pictures.push_back(testing::noisePicture(1280, 720, i));
    int taken = 0;
    std::optional<MediaTime> lastTaken;
    for (int i = 0; i < 60; ++i) {
        const bool ok = writer.append(CaptureSample::video(pictures[i % 4]), i * second / 60);
        if (ok) {
            ++taken;
            lastTaken = i * second / 60;
        }
        EXPECT_EQ(writer.lastPTS(), lastTaken) << "a dropped frame leaves the last time as it was";
    }
    EXPECT_GT(writer.droppedCount(), 0);
    ASSERT_TRUE(writer.finish());
    EXPECT_EQ(writer.appendedCount(), taken);
    EXPECT_EQ(writer.appendedCount() + writer.droppedCount(), 60);
    EXPECT_EQ(static_cast<int>(testing::readableFrameTimes(folder / "screen.mov").size()), taken);
}

TEST(TrackWriter, SoundFollowsOnThroughJitterAndKeepsRealGaps) {
    ScratchFolder folder;
    TrackWriter writer(folder / "mic.mov", TrackKind::audio(1));
    writer.start();
    // 1 s of tone in 480-frame blocks whose stamps wobble by up to 3 ms, then, after a real
    // 0.5 s gap in delivery, another 0.5 s.
    std::int64_t frame = 0;
    for (int block = 0; block < 100; ++block, frame += 480) {
        const std::int64_t wobble = (block % 3 - 1) * 3'000'000;
        const MediaTime t = std::max<std::int64_t>(0, frame * second / 48000 + wobble);
        ASSERT_TRUE(writer.append(CaptureSample::audio(std::make_shared<std::vector<float>>(testing::tone(440, 480, 1, frame)), 1), t));
    }
    for (int block = 0; block < 50; ++block, frame += 480) {
        const MediaTime t = (frame + 24000) * second / 48000;
        ASSERT_TRUE(writer.append(CaptureSample::audio(std::make_shared<std::vector<float>>(testing::tone(440, 480, 1, frame)), 1), t));
    }
    ASSERT_TRUE(writer.finish());
    const auto samples = testing::readMono(folder / "mic.mov");
    ASSERT_NEAR(static_cast<double>(samples.size()), 2.0 * 48000, 2048);
    const std::vector<float> first(samples.begin() + 1000, samples.begin() + 47000);
    EXPECT_NEAR(testing::dominantFrequency(first), 440, 3) << "no cuts or padding inside the first second";
    const std::vector<float> gap(samples.begin() + 48000 + 2000, samples.begin() + 72000 - 2000);
    EXPECT_LT(testing::rms(gap), 0.01) << "the gap in delivery is silence";
}

// On a busy machine the microphone's buffers are read several at once and their stamps bunch
// up, even run backwards: the sound is kept in order, none of it refused. Every buffer given
// is either appended or counted as dropped.
TEST(TrackWriter, SoundStampedTogetherIsKeptAndEveryBufferNotWrittenIsCounted) {
    ScratchFolder folder;
    TrackWriter writer(folder / "mic.mov", TrackKind::audio(1));
    const auto block = [](std::int64_t frame) {
        return CaptureSample::audio(std::make_shared<std::vector<float>>(testing::tone(440, 480, 1, frame)), 1);
    };
    EXPECT_FALSE(writer.append(block(0), 0)) << "before start";
    writer.start();
    int given = 0;
    for (int i = 0; i < 40; ++i, ++given) {
        // Blocks 10 to 29 all carry the stamp of block 10, and block 20 one a little before it.
        const std::int64_t stampOf = i >= 10 && i < 30 ? 10 : i;
        const MediaTime t = stampOf * 480 * second / 48000 - (i == 20 ? 2'000'000 : 0);
        EXPECT_TRUE(writer.append(block(i * 480), t)) << "block " << i;
    }
    EXPECT_FALSE(writer.append(block(0), -1)) << "before the take began";
    EXPECT_FALSE(writer.append(CaptureSample::audio(std::make_shared<std::vector<float>>(960, 0.f), 2), second))
        << "two channels on a mono track";
    given += 2;
    ASSERT_TRUE(writer.finish());
    EXPECT_FALSE(writer.append(block(0), 2 * second)) << "after finish";
    ++given;
    EXPECT_EQ(writer.appendedCount(), 40);
    EXPECT_EQ(writer.droppedCount(), 3);
    EXPECT_EQ(writer.appendedCount() + writer.droppedCount(), given);
    const auto samples = testing::readMono(folder / "mic.mov");
    EXPECT_NEAR(static_cast<double>(samples.size()), 40 * 480, 1024) << "nothing cut, nothing laid twice";
    const std::vector<float> middle(samples.begin() + 2000, samples.begin() + 17000);
    EXPECT_NEAR(testing::dominantFrequency(middle), 440, 3) << "the tone runs on through the bunched stamps";
}

// A writer that fails mid-take (here: the file-size limit, as on a full disk) stops only
// itself, keeps what it wrote readable, reports the failure, and never finishes as a
// success; the other track of the take is unaffected.
TEST(TrackWriter, AFailingWriterStopsOnlyItselfAndKeepsWhatItWrote) {
    ScratchFolder folder;
    const auto screen = folder / "screen.mov", mic = folder / "mic.mov";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{2'000'000, 2'000'000};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        try {
            // The handler runs on the writer's own thread after it has marked itself failed,
            // so the count is read once the writer is gone.
            std::atomic<int> failures = 0;
            {
                TrackWriter video(screen, TrackKind::video(320, 240, CaptureCodec::h264, 30, 20'000'000),
                                  TrackWriter::Options{"ultrafast", 0.5});
                TrackWriter audio(mic, TrackKind::audio(1));
                video.setFailureHandler([&](const std::string&) { ++failures; });
                video.start();
                audio.start();
                for (int i = 0; i < 300; ++i) {
                    const MediaTime t = i * second / 30;
                    while (!video.hasFailed() && !video.append(CaptureSample::video(testing::noisePicture(320, 240, i)), t))
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    audio.append(CaptureSample::audio(std::make_shared<std::vector<float>>(testing::tone(440, 1600, 1, i * 1600)), 1), t);
                }
                if (!video.hasFailed()) code |= 1;
                if (video.finish()) code |= 4;
                if (!audio.finish()) code |= 8;
                if (video.append(CaptureSample::video(testing::noisePicture(320, 240, 0)), 20 * second)) code |= 16;
            }
            if (failures != 1) code |= 2;
        } catch (...) {
            code |= 32;
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1 not failed, 2 not reported once, 4 finish claimed success, "
                                         "8 the other track failed, 16 took a frame after failing, 32 threw";
    const auto times = testing::readableFrameTimes(screen);
    EXPECT_GE(times.size(), 15u) << "the fragments written before the failure stay readable";
    EXPECT_LT(times.size(), 300u);
    EXPECT_NEAR(static_cast<double>(testing::readMono(mic).size()), 10.0 * 48000, 2048);
}

// The disk fills as the take ends: a buffer fails while the finish waits behind it. The finish
// returns, as a failure, instead of waiting for its own job, which went with the failed file.
TEST(TrackWriter, AFinishWaitingBehindAFailingBufferReturns) {
    ScratchFolder folder;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{40'000, 40'000};
        setrlimit(RLIMIT_FSIZE, &limit);
        alarm(120);  // a finish that never returns ends the child by this signal
        int code = 0;
        try {
            TrackWriter video(folder / "screen.mov", TrackKind::video(320, 240, CaptureCodec::h264, 30, 20'000'000),
                              TrackWriter::Options{"ultrafast", 0.1});
            video.start();
            // Each buffer a fragment of its own, and all of them queued before the finish.
            for (int i = 0; i < 6; ++i)
                video.append(CaptureSample::video(testing::noisePicture(320, 240, i)), i * second / 5);
            if (video.finish()) code |= 1;
            if (!video.hasFailed()) code |= 2;
        } catch (...) {
            code |= 4;
        }
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the finish never returned";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: 1 finish claimed success, 2 not failed, 4 threw";
}

}  // namespace
}  // namespace qm
