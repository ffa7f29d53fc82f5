#include "platform/media/movie_writer.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "media_test_support.hpp"
#include "platform/media/encoder_cpu_set.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/media_probe.hpp"
#include "platform/media/audio_reader.hpp"
#include "platform/media/video_reader.hpp"

namespace qm {
namespace {

using testing::ScratchFolder;

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) entries.push_back(entry.path().filename());
    return entries;
}

struct CodecCase {
    VideoCodec codec;
    const char* codecName;
    const char* tag;
};

void PrintTo(const CodecCase& c, std::ostream* out) { *out << c.codecName; }

class MovieWriterCodecTest : public ::testing::TestWithParam<CodecCase> {};

TEST_P(MovieWriterCodecTest, OneTrackMovieProbesAndReadsBackFrameByFrame) {
    ScratchFolder folder;
    const auto path = folder / "clip.mov";
    MovieWriterSettings settings = testing::videoSettings(96, 64);
    settings.video->codec = GetParam().codec;
    testing::writeGreyMovie(path, 12, 30, settings);

    const MediaInfo info = probeMedia(path);
    ASSERT_TRUE(info.video);
    EXPECT_TRUE(info.audio.empty());
    EXPECT_EQ(info.video->codecName, GetParam().codecName);
    EXPECT_EQ(info.video->codecTag, GetParam().tag);
    EXPECT_EQ(info.video->width, 96);
    EXPECT_EQ(info.video->height, 64);
    EXPECT_EQ(info.video->frameCount, 12);
    EXPECT_NEAR(info.video->duration, 12.0 / 30, 1e-6);
    EXPECT_EQ(info.video->colorPrimaries, "bt709");
    EXPECT_EQ(info.video->colorTransfer, "bt709");
    EXPECT_EQ(info.video->colorMatrix, "bt709");
    EXPECT_EQ(info.video->colorRange, "tv");
    EXPECT_FALSE(info.video->hasFrameReordering);

    VideoReader reader(path);
    EXPECT_EQ(reader.width(), 96);
    EXPECT_EQ(reader.height(), 64);
    for (int i = 0; i < 12; ++i) {
        const auto frame = reader.nextFrame();
        ASSERT_TRUE(frame) << "frame " << i;
        EXPECT_NEAR(frame->time, i / 30.0, 1e-9);
        const std::uint8_t* p = frame->pixels->pixel(40, 30);
        EXPECT_NEAR(p[1], testing::greyOfFrame(i), 3) << "frame " << i;
        EXPECT_EQ(p[3], 255);
    }
    EXPECT_FALSE(reader.nextFrame());
}

std::set<int> threadsOfThisProcess() {
    std::set<int> tids;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return tids;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] != '.') tids.insert(std::atoi(entry->d_name));
    }
    closedir(tasks);
    return tids;
}

std::string allowedList(int tid) {
    std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Cpus_allowed_list:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 18));
    }
    return {};
}

// As `taskset` runs a program: the writer is made on a thread given fewer processors than the
// process had, and every thread the encoder starts stays on those, at the thread's priority.
TEST_P(MovieWriterCodecTest, EncoderThreadsStayOnTheProcessorsAndAtThePriorityTheyAreGiven) {
    EXPECT_TRUE(encoderThreadsKeepProcessorsAndPriority());
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    // The first processor alone (the first two where there are more than three), so a thread
    // placed on all of them shows.
    cpu_set_t given;
    CPU_ZERO(&given);
    const int wanted = CPU_COUNT(&all) > 3 ? 2 : 1;
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&given) < wanted; ++cpu) {
        if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &given);
    }
    const std::set<int> before = threadsOfThisProcess();
    ASSERT_EQ(sched_setaffinity(0, sizeof given, &given), 0);
    const int priority = getpriority(PRIO_PROCESS, 0);
    struct Restore {
        cpu_set_t set;
        ~Restore() { sched_setaffinity(0, sizeof set, &set); }
    } restore{all};

    ScratchFolder folder;
    MovieWriterSettings settings = testing::videoSettings(320, 180);
    settings.video->codec = GetParam().codec;
    settings.video->allowFrameReordering = true;
    MovieWriter writer(folder / "clip.mp4", settings);
    PixelBuffer picture(320, 180);
    for (int i = 0; i < 20; ++i) {
        testing::fill(picture, testing::greyOfFrame(i), 90, 200);
        writer.appendVideoFrame(picture, i);
    }
    // The encoder's threads, while it still has them.
    int started = 0;
    for (const int tid : threadsOfThisProcess()) {
        if (before.count(tid) != 0) continue;
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(tid, sizeof allowed, &allowed) != 0) continue;  // ended meanwhile
        ++started;
        cpu_set_t outside;
        CPU_XOR(&outside, &allowed, &given);
        CPU_AND(&outside, &outside, &allowed);
        EXPECT_EQ(CPU_COUNT(&outside), 0) << "thread " << tid << " may run on " << allowedList(tid);
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(tid)), priority) << "thread " << tid << "'s nice value";
    }
    if (GetParam().codec == VideoCodec::hevc) {
        EXPECT_GT(started, 0);
    }
    writer.finish();
    EXPECT_EQ(probeMedia(folder / "clip.mp4").video->frameCount, 20);
}

INSTANTIATE_TEST_SUITE_P(Codecs, MovieWriterCodecTest,
                         ::testing::Values(CodecCase{VideoCodec::h264, "h264", "avc1"},
                                           CodecCase{VideoCodec::hevc, "hevc", "hvc1"}),
                         [](const ::testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.codecName); });

TEST(MovieWriterTest, SaturatedColoursSurviveTheBt709RoundTrip) {
    // Written with one matrix and read with another, saturated colours shift by tens of levels.
    // Every row must carry the colour, the first and last rows (where the chroma filter meets
    // the edge) included. The sizes give rows of every plane that fill their stride and rows
    // that do not.
    struct Colour {
        std::uint8_t r, g, b;
    };
    const std::vector<Colour> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255},
                                         {87, 79, 235}, {31, 171, 107}, {0, 0, 0}};
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{64, 64}, Size{320, 270}, Size{98, 34}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        ScratchFolder folder;
        const auto path = folder / "colours.mov";
        {
            MovieWriter writer(path, testing::videoSettings(size.width, size.height, 10));
            PixelBuffer picture(size.width, size.height);
            for (std::size_t i = 0; i < colours.size(); ++i) {
                testing::fill(picture, colours[i].r, colours[i].g, colours[i].b);
                writer.appendVideoFrame(picture, static_cast<std::int64_t>(i));
            }
            writer.finish();
        }
        VideoReader reader(path);
        for (const Colour& c : colours) {
            const auto frame = reader.nextFrame();
            ASSERT_TRUE(frame);
            for (int y = 0; y < size.height; ++y) {
                const std::uint8_t* p = frame->pixels->pixel(size.width / 2, y);
                const bool near = std::abs(p[2] - c.r) <= 4 && std::abs(p[1] - c.g) <= 4 && std::abs(p[0] - c.b) <= 4;
                ASSERT_TRUE(near) << "row " << y << ": " << int(p[2]) << "," << int(p[1]) << "," << int(p[0])
                                  << " for " << int(c.r) << "," << int(c.g) << "," << int(c.b);
            }
        }
    }
}

// Pictures converted apart, each on a thread of its own and all before the first is encoded,
// make the same file as pictures handed over whole; with the frame types planned by several
// of the encoder's threads the movie is still complete and in order.
TEST(MovieWriterTest, PicturesConvertedOnOtherThreadsMakeTheSameMovie) {
    ScratchFolder folder;
    constexpr int frames = 8;
    std::vector<PixelBuffer> pictures;
    for (int i = 0; i < frames; ++i) {
        PixelBuffer picture(96, 64);
        testing::fill(picture, static_cast<std::uint8_t>(30 * i), 200, static_cast<std::uint8_t>(250 - 25 * i));
        picture.row(5 + i)[4 * (3 * i)] = 255;  // a dot that moves, so each frame has its own motion
        pictures.push_back(std::move(picture));
    }
    struct Case {
        const char* name;
        int threads, lookaheadThreads;
    };
    for (const Case c : {Case{"one thread", 1, 0}, Case{"four, planning together", 4, 4}}) {
        SCOPED_TRACE(c.name);
        MovieWriterSettings settings = testing::videoSettings(96, 64);
        settings.container = MovieContainer::mpeg4;
        settings.video->allowFrameReordering = true;
        settings.video->threads = c.threads;
        settings.video->lookaheadThreads = c.lookaheadThreads;
        const auto whole = folder / (std::string(c.name) + " whole.mp4");
        const auto apart = folder / (std::string(c.name) + " apart.mp4");
        {
            MovieWriter writer(whole, settings);
            for (int i = 0; i < frames; ++i) writer.appendVideoFrame(pictures[i], i);
            writer.finish();
        }
        {
            MovieWriter writer(apart, settings);
            std::vector<std::optional<VideoPicture>> converted(frames);
            std::vector<std::thread> threads;
            for (int i = 0; i < frames; ++i)
                threads.emplace_back([&, i] { converted[i].emplace(writer.convertVideoFrame(pictures[i])); });
            for (auto& t : threads) t.join();
            for (int i = 0; i < frames; ++i) writer.appendVideoFrame(std::move(*converted[i]), i);
            writer.finish();
        }
        EXPECT_EQ(fileBytes(whole), fileBytes(apart));
        const MediaInfo info = probeMedia(apart);
        ASSERT_TRUE(info.video);
        EXPECT_EQ(info.video->frameCount, frames);
    }
}

TEST(MovieWriterTest, Mpeg4WithSoundAndChaptersKeepsItsIndexInFront) {
    ScratchFolder folder;
    const auto path = folder / "export.mp4";
    MovieWriterSettings settings = testing::videoSettings(64, 48);
    settings.video->allowFrameReordering = true;
    settings.audio = testing::soundSettings(48000, 2, 192000).audio;
    settings.container = MovieContainer::mpeg4;
    settings.chapters = {{0, 0.5, "Intro"}, {0.5, 1.0, "Ünïcode ✓"}};
    settings.fastStart = true;
    testing::writeGreyMovie(path, 30, 30, settings);

    const MediaInfo info = probeMedia(path);
    ASSERT_TRUE(info.video);
    EXPECT_EQ(info.video->frameCount, 30);
    ASSERT_EQ(info.audio.size(), 1u);
    EXPECT_EQ(info.audio[0].codecName, "aac");
    EXPECT_EQ(info.audio[0].sampleRate, 48000);
    EXPECT_EQ(info.audio[0].channels, 2);
    EXPECT_NEAR(info.audio[0].duration, 1.0, 0.03);
    ASSERT_EQ(info.chapters.size(), 2u);
    EXPECT_EQ(info.chapters[0].title, "Intro");
    EXPECT_EQ(info.chapters[1].title, "Ünïcode ✓");
    EXPECT_NEAR(info.chapters[1].start, 0.5, 1e-3);
    EXPECT_EQ(info.textStreams, 1);

    const std::string bytes = fileBytes(path);
    const auto moov = bytes.find("moov");
    const auto mdat = bytes.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_NE(mdat, std::string::npos);
    EXPECT_LT(moov, mdat);
}

TEST(MovieWriterTest, PlacedSoundFillsGapsWithSilenceAndDropsOverlaps) {
    ScratchFolder folder;
    const auto path = folder / "mic.mov";
    std::vector<float> tone(9600);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * 300.0 * static_cast<double>(i) / 48000));
    {
        MovieWriter writer(path, testing::soundSettings(48000, 1));
        writer.appendAudio(tone, 0);       // 0 to 0.2 s
        writer.appendAudio(tone, 48000);   // 1.0 to 1.2 s, after a gap
        writer.appendAudio(tone, 52800);   // half of it lies over what is there
        EXPECT_EQ(writer.audioFramesWritten(), 48000 + 4800 + 9600);
        EXPECT_THROW(writer.appendAudio(tone, 48000LL * 7200), MediaError);
        writer.finish();
    }
    AudioReader reader(path, 48000, 1);
    std::vector<float> samples;
    ASSERT_TRUE(reader.readAll(samples));
    ASSERT_EQ(samples.size(), 62400u);
    auto peak = [&](std::size_t from, std::size_t to) {
        float p = 0;
        for (std::size_t i = from; i < to; ++i) p = std::max(p, std::abs(samples[i]));
        return p;
    };
    EXPECT_GT(peak(1000, 9000), 0.35f);
    EXPECT_LT(peak(12000, 46000), 0.01f);
    EXPECT_GT(peak(49000, 62000), 0.35f);
}

TEST(MovieWriterTest, ReplacesTheTargetOnlyWhenFinished) {
    ScratchFolder folder;
    const auto path = folder / "take.mov";
    { std::ofstream(path) << "old"; }
    {
        MovieWriter writer(path, testing::videoSettings(32, 32));
        writer.appendVideoFrame(PixelBuffer(32, 32), 0);
        EXPECT_EQ(fileBytes(path), "old");
        writer.cancel();
    }
    EXPECT_EQ(fileBytes(path), "old");
    EXPECT_EQ(folderEntries(folder.path()).size(), 1u) << "the temporary sibling is removed";

    testing::writeGreyMovie(path, 3, 30);
    EXPECT_EQ(probeMedia(path).video->frameCount, 3);
    EXPECT_EQ(folderEntries(folder.path()).size(), 1u);
}

TEST(MovieWriterTest, RefusesWhatItCannotEncode) {
    ScratchFolder folder;
    const auto path = folder / "bad.mov";
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{31, 32}, {0, 32}, {16386, 32}}) {
        try {
            MovieWriter writer(path, testing::videoSettings(w, h));
            ADD_FAILURE() << w << "x" << h << " was accepted";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.code, MediaErrorCode::invalidSettings);
            EXPECT_NE(std::string(error.what()).find(std::to_string(w)), std::string::npos) << error.what();
        }
    }
    EXPECT_TRUE(folderEntries(folder.path()).empty());

    MovieWriter writer(path, testing::videoSettings(32, 32));
    writer.appendVideoFrame(PixelBuffer(32, 32), 5);
    EXPECT_THROW(writer.appendVideoFrame(PixelBuffer(32, 32), 5), MediaError);
    EXPECT_THROW(writer.appendVideoFrame(PixelBuffer(16, 16), 6), MediaError);
    EXPECT_THROW(writer.appendAudio(std::vector<float>(10)), MediaError);

    // A picture converted apart: of the wrong size, for another video, or handed over twice.
    for (const PixelBuffer& wrong : {PixelBuffer(16, 16), PixelBuffer(32, 30)}) {
        try {
            (void)writer.convertVideoFrame(wrong);
            ADD_FAILURE() << wrong.width << "x" << wrong.height << " was converted";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.code, MediaErrorCode::invalidSettings);
            EXPECT_NE(std::string(error.what()).find(std::to_string(wrong.height)), std::string::npos) << error.what();
        }
    }
    MovieWriter other(folder / "other.mov", testing::videoSettings(64, 32));
    EXPECT_THROW(writer.appendVideoFrame(other.convertVideoFrame(PixelBuffer(64, 32)), 6), MediaError);
    VideoPicture picture = writer.convertVideoFrame(PixelBuffer(32, 32));
    writer.appendVideoFrame(std::move(picture), 6);
    EXPECT_THROW(writer.appendVideoFrame(std::move(picture), 7), MediaError);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(writer.videoFramesWritten(), 2);
}

TEST(MovieWriterTest, WritingIntoAMissingFolderFailsClearly) {
    ScratchFolder folder;
    try {
        MovieWriter writer(folder / "no/such/folder/x.mov", testing::videoSettings(32, 32));
        FAIL() << "no error";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.code, MediaErrorCode::writeFailed);
        EXPECT_NE(std::string(error.what()).find("x.mov"), std::string::npos) << error.what();
    }
}

TEST(MovieWriterTest, FragmentedMovieStaysReadableWhenCutOff) {
    ScratchFolder folder;
    const auto path = folder / "screen.mov";
    MovieWriterSettings settings = testing::videoSettings(32, 32, 10);
    settings.video->maxKeyFrameInterval = 5;
    settings.video->realTime = true;
    settings.fragmentInterval = 0.5;
    settings.replaceAtomically = false;
    auto writer = std::make_unique<MovieWriter>(path, settings);
    PixelBuffer picture(32, 32);
    for (int i = 0; i < 30; ++i) writer->appendVideoFrame(picture, i);
    // Simulate a crash: the file holds what was muxed so far and is never completed.
    const std::string partial = fileBytes(path);
    writer.reset();
    { std::ofstream(path, std::ios::binary) << partial; }

    const MediaInfo info = probeMedia(path);
    ASSERT_TRUE(info.video);
    EXPECT_GT(info.video->frameCount, 5);
    VideoReader reader(path);
    int frames = 0;
    while (reader.nextFrame()) ++frames;
    EXPECT_EQ(frames, info.video->frameCount);
}

}  // namespace
}  // namespace qm
