// Recordings cut off by a crash or a full disk: readers keep everything up to the last
// whole packet and say in the log what was missing, instead of refusing the whole file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/model/log.hpp"
#include "media_test_support.hpp"
#include "platform/media/audio_reader.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/video_reader.hpp"

namespace qm {
namespace {

using testing::ScratchFolder;

class LogCapture {
public:
    LogCapture() {
        setLogHook([this](LogLevel level, std::string_view, std::string_view message) {
            if (level >= LogLevel::warning) lines.emplace_back(message);
        });
    }
    ~LogCapture() { setLogHook({}); }
    bool mentions(const std::string& text) const {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
};

// A fragmented movie of 30 noisy frames (as a take is recorded), completed, then cut
// `cut` bytes short, which tears its last fragment.
void writeTornMovie(const std::filesystem::path& path, std::uintmax_t cut) {
    MovieWriterSettings settings = testing::videoSettings(64, 48, 10);
    settings.video->maxKeyFrameInterval = 10;
    settings.video->realTime = true;
    settings.fragmentInterval = 1.0;
    settings.replaceAtomically = false;
    MovieWriter writer(path, settings);
    PixelBuffer picture(64, 48);
    std::mt19937 random(7);
    for (int i = 0; i < 30; ++i) {
        for (auto& byte : picture.bytes) byte = static_cast<std::uint8_t>(random());
        writer.appendVideoFrame(picture, i);
    }
    writer.finish();
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - cut);
}

TEST(TornMedia, AMovieCutInsideItsLastFragmentReadsUpToIt) {
    ScratchFolder folder;
    for (const std::uintmax_t cut : {700u, 2500u}) {
        SCOPED_TRACE(cut);
        const auto path = folder / ("cut" + std::to_string(cut) + ".mov");
        writeTornMovie(path, cut);
        LogCapture log;
        VideoReader reader(path);
        int frames = 0;
        double last = -1;
        ASSERT_NO_THROW({
            while (auto frame = reader.nextFrame()) {
                ++frames;
                last = frame->time;
            }
        });
        EXPECT_GE(frames, 20);
        EXPECT_LT(frames, 30);
        EXPECT_GT(last, 1.9);
        EXPECT_FALSE(log.lines.empty());
        EXPECT_TRUE(log.mentions(path.string()));
    }
}

TEST(TornMedia, SoundCutShortReadsWhatIsThereAndNotesTheRest) {
    ScratchFolder folder;
    const auto path = folder / "cut.mp4";
    {
        MovieWriterSettings settings = testing::soundSettings(48000, 1);
        settings.container = MovieContainer::mpeg4;
        settings.fastStart = true;  // the index is in front, so the file still opens when its end is gone
        MovieWriter writer(path, settings);
        std::vector<float> samples(48000 * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        writer.appendAudio(samples);
        writer.finish();
    }
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1000);
    LogCapture log;
    // A reader that must not take a damaged file for a shorter one still refuses it.
    std::vector<float> samples;
    AudioReader strict(path, 16000, 1);
    EXPECT_THROW(strict.readAll(samples), MediaError);
    samples.clear();
    AudioReader reader(path, 16000, 1, CutOffFile::keepWhatIsThere);
    EXPECT_NO_THROW(reader.readAll(samples));
    EXPECT_GT(samples.size(), 16000u);
    EXPECT_LE(samples.size(), 32000u + 1024u);
    EXPECT_TRUE(log.mentions(path.string()));
}

}  // namespace
}  // namespace qm
