#include "export/retake_splicer.hpp"

#include <gtest/gtest.h>

#include <map>

#include "core/package/file_io.hpp"
#include "platform/media/audio_reader.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/media_probe.hpp"
#include "platform/media/movie_writer.hpp"
#include "platform/media/video_reader.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "export/track_join.hpp"
#include "support/export_test_support.hpp"

namespace qm {
namespace {

using testing::TempFolder;

// A one-second take of the same screen, without a camera, made once per program.
const std::filesystem::path& takeFixture() {
    static TempFolder folder;
    static const std::filesystem::path path = [] {
        DemoProjectOptions options;
        options.duration = 1.0;
        options.width = 320;
        options.height = 200;
        options.fps = 15;
        options.includeCamera = false;
        DemoProjectFactory::create(folder.path() / "take.qmproj", options);
        return folder.path() / "take.qmproj";
    }();
    return path;
}

CursorEvent event(double t, CursorEvent::Kind kind = CursorEvent::Kind::move, std::uint16_t cursor = 0) {
    CursorEvent e;
    e.t = t;
    e.kind = kind;
    e.cursorID = cursor;
    e.x = 0.5f;
    e.y = 0.5f;
    return e;
}

void writeCursorLog(const ProjectPackage& package, const std::vector<CursorEvent>& events) {
    std::vector<std::uint8_t> bytes;
    for (const auto& e : events) CursorLogCodec::encode(e, bytes);
    writeFileAtomically(package.cursorLogURL(), std::string(bytes.begin(), bytes.end()));
}

CursorCatalog::Entry catalogEntry(std::uint16_t id, std::string fingerprint) {
    CursorCatalog::Entry entry;
    entry.id = id;
    entry.file = std::to_string(id) + ".png";
    entry.pointSize = Size2{16, 16};
    entry.pixelScale = 1;
    entry.fingerprint = std::move(fingerprint);
    return entry;
}

bool hasWorkingFolder(const ProjectPackage& package) {
    for (const auto& item : std::filesystem::directory_iterator(package.url)) {
        if (item.path().filename().string().rfind(".retake-", 0) == 0) return true;
    }
    return false;
}

class RetakeSplicerTest : public ::testing::Test {
protected:
    TempFolder folder;
    ProjectPackage package{testing::copyOfFixture(folder.path())};
    ProjectPackage take{[this] {
        const auto to = folder.path() / "take.qmproj";
        std::filesystem::copy(takeFixture(), to, std::filesystem::copy_options::recursive);
        return to;
    }()};
};

TEST_F(RetakeSplicerTest, JoinsEveryTrackMovesTheLogsAndUndoesOnce) {
    // Old recording 2 s; replace [0.5, 1.0) with a 1 s take: everything after moves by +0.5.
    writeCursorLog(package, {event(0.2), event(0.5), event(0.9), event(1.0), event(1.5)});
    writeCursorLog(take, {event(-0.1), event(0.25, CursorEvent::Kind::down), event(1.0)});
    package.saveFlags({0.1, 0.7, 1.2});
    take.saveFlags({0.3});
    std::filesystem::create_directories(package.derivedURL());
    writeFileAtomically(package.derivedURL() / "waveform-mic.bin", "old");
    const RecordingManifest before = package.loadManifest();
    const std::string projectBefore = readWholeFile(package.projectURL());

    std::vector<double> progress;
    const Project project = package.loadProject();
    const Project spliced = RetakeSplicer::splice(package, project, take, TimeRange{0.5, 1.0},
                                                  [&](double f) { progress.push_back(f); });

    ASSERT_EQ(progress.size(), 5u);  // screen, camera, microphone, system sound, then done
    EXPECT_NEAR(progress[0], 0.2125, 1e-12);
    EXPECT_NEAR(progress[3], 0.85, 1e-12);
    EXPECT_EQ(progress[4], 1.0);

    const RecordingManifest after = package.loadManifest();
    EXPECT_DOUBLE_EQ(after.duration, 2.5);
    for (const auto* track : {&after.tracks.screen->file, &after.tracks.camera->file}) {
        const MediaInfo info = probeMedia(package.recordingURL() / *track);
        ASSERT_TRUE(info.video) << *track;
        EXPECT_NEAR(info.video->duration, 2.5, 0.15) << *track;
    }
    for (const auto* track : {&after.tracks.mic->file, &after.tracks.system->file}) {
        const MediaInfo info = probeMedia(package.recordingURL() / *track);
        ASSERT_EQ(info.audio.size(), 1u) << *track;
        EXPECT_NEAR(info.audio[0].duration, 2.5, 0.05) << *track;
    }

    std::vector<double> times;
    for (const auto& e : package.loadCursorLog().events) times.push_back(e.t);
    // Old 0.5 and 0.9 fall in the range; 1.0 (the range's end) is kept and moved; the take's
    // event before its start is dropped, the one at its end is kept.
    EXPECT_EQ(times, (std::vector<double>{0.2, 0.75, 1.5, 1.5, 2.0}));
    EXPECT_EQ(package.loadFlags(), (std::vector<double>{0.1, 0.8, 1.7}));
    EXPECT_EQ(package.loadProject(), spliced);
    EXPECT_TRUE(std::filesystem::is_empty(package.derivedURL()));
    EXPECT_FALSE(hasWorkingFolder(package));
    // The take's package is only read.
    EXPECT_EQ(take.loadManifest().duration, 1.0);

    ASSERT_TRUE(RetakeSplicer::hasBackup(package));
    const Project restored = RetakeSplicer::undo(package);
    EXPECT_EQ(package.loadManifest(), before);
    EXPECT_EQ(readWholeFile(package.projectURL()), projectBefore);
    EXPECT_EQ(restored, package.loadProject());
    EXPECT_FALSE(RetakeSplicer::hasBackup(package));
    try {
        RetakeSplicer::undo(package);
        FAIL() << "a second undo must fail";
    } catch (const RetakeError& error) {
        EXPECT_STREQ(error.what(), "There's no earlier recording to go back to.");
    }
    EXPECT_EQ(package.loadManifest(), before);
}

TEST_F(RetakeSplicerTest, MergesCursorImagesByFingerprint) {
    CursorCatalog old;
    old.entries = {catalogEntry(0, "arrow"), catalogEntry(7, "hand")};
    package.saveCursorCatalog(old);
    CursorCatalog takeCatalog;
    // Known image; new image; the same new image again; an image without fingerprint.
    takeCatalog.entries = {catalogEntry(0, "hand"), catalogEntry(1, "beam"), catalogEntry(2, "beam"),
                           catalogEntry(3, "")};
    take.saveCursorCatalog(takeCatalog);
    writeFileAtomically(take.cursorsURL() / "1.png", "png bytes");
    writeCursorLog(package, {});
    writeCursorLog(take, {event(0.1, CursorEvent::Kind::move, 0), event(0.2, CursorEvent::Kind::move, 1),
                          event(0.3, CursorEvent::Kind::move, 2), event(0.4, CursorEvent::Kind::move, 3)});

    RetakeSplicer::splice(package, package.loadProject(), take, TimeRange{0, 2});

    const CursorCatalog merged = package.loadCursorCatalog();
    ASSERT_EQ(merged.entries.size(), 4u);
    EXPECT_EQ(merged.entries[2].id, 9);  // base 8: take id 1 → 9
    EXPECT_EQ(merged.entries[2].file, "retake-9-1.png");
    EXPECT_EQ(merged.entries[3].id, 11);  // take id 3 → 11
    EXPECT_EQ(readWholeFile(package.cursorsURL() / "retake-9-1.png"), "png bytes");
    std::vector<int> ids;
    for (const auto& e : package.loadCursorLog().events) ids.push_back(e.cursorID);
    EXPECT_EQ(ids, (std::vector<int>{7, 9, 9, 11}));
}

TEST_F(RetakeSplicerTest, FailuresBeforeTheBackupLeaveThePackageAsItWas) {
    const RecordingManifest before = package.loadManifest();
    // The take has no screen: refused before any folder is made.
    RecordingManifest takeManifest = take.loadManifest();
    takeManifest.tracks.screen.reset();
    take.saveManifest(takeManifest);
    EXPECT_THROW(RetakeSplicer::splice(package, package.loadProject(), take, TimeRange{0.5, 1}), RetakeError);
    EXPECT_FALSE(hasWorkingFolder(package));

    // A damaged system-sound file fails the last join, after three tracks were joined.
    takeManifest.tracks.screen = before.tracks.screen;
    take.saveManifest(takeManifest);
    writeFileAtomically(package.recordingURL() / before.tracks.system->file, "not a movie");
    EXPECT_THROW(RetakeSplicer::splice(package, package.loadProject(), take, TimeRange{0.5, 1}), MediaError);
    EXPECT_FALSE(hasWorkingFolder(package));
    EXPECT_FALSE(RetakeSplicer::hasBackup(package));
    EXPECT_EQ(package.loadManifest(), before);
}

// Every file and folder under `root` with its bytes, by relative path.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root, bool withDerived = true) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = std::filesystem::relative(item.path(), root).string();
        if (!withDerived && relative.rfind("derived", 0) == 0) continue;
        files[relative] = item.is_regular_file() ? readWholeFile(item.path()) : std::string("<folder>");
    }
    return files;
}

// The paths whose presence or bytes differ between two snapshots, for a readable failure.
std::string differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::string out;
    for (const auto& [path, bytes] : a) {
        auto it = b.find(path);
        if (it == b.end()) out += " -" + path;
        else if (it->second != bytes) out += " ~" + path;
    }
    for (const auto& [path, bytes] : b) {
        if (!a.count(path)) out += " +" + path;
    }
    return out;
}

// A small old recording (the one-second take fixture again), so failing every step is quick.
class RetakeFailureTest : public ::testing::Test {
protected:
    TempFolder folder;
    ProjectPackage package{copyTo("old.qmproj")};
    ProjectPackage take{copyTo("take.qmproj")};

    std::filesystem::path copyTo(const char* name) {
        const auto to = folder.path() / name;
        std::filesystem::copy(takeFixture(), to, std::filesystem::copy_options::recursive);
        return to;
    }
    void TearDown() override { RetakeSplicer::stepHook = nullptr; }
};

TEST_F(RetakeFailureTest, AFailureAtAnyStepLeavesThePackageAndTheTakeExactlyAsTheyWere) {
    // A first splice leaves a backup, so the later failures must keep that one too.
    RetakeSplicer::splice(package, package.loadProject(), take, TimeRange{0.2, 0.6});
    ASSERT_TRUE(RetakeSplicer::hasBackup(package));
    const auto before = snapshot(package.url);
    const auto takeBefore = snapshot(take.url);

    // The steps of a splice, as a splice of a copy goes through them.
    std::vector<std::string> steps;
    const ProjectPackage probe(folder.path() / "probe.qmproj");
    std::filesystem::copy(package.url, probe.url, std::filesystem::copy_options::recursive);
    RetakeSplicer::stepHook = [&](std::string_view step) { steps.emplace_back(step); };
    RetakeSplicer::splice(probe, probe.loadProject(), take, TimeRange{0.2, 0.6});
    // One join per track, then the merge, the staging and six renames (two for the old backup).
    ASSERT_EQ(steps.size(), 3u + 1 + 1 + 3 + 3 + 6) << ::testing::PrintToString(steps);

    // Each step fails in turn.
    for (std::size_t failing = 0; failing < steps.size(); ++failing) {
        std::size_t seen = 0;
        RetakeSplicer::stepHook = [&](std::string_view) {
            if (seen++ == failing) throw FileError("Could not write: the disk is full.");
        };
        EXPECT_THROW(RetakeSplicer::splice(package, package.loadProject(), take, TimeRange{0.2, 0.6}), FileError)
            << steps[failing] << " #" << failing;
        RetakeSplicer::stepHook = nullptr;
        ASSERT_EQ(differences(before, snapshot(package.url)), "") << steps[failing] << " #" << failing;
        ASSERT_EQ(differences(takeBefore, snapshot(take.url)), "") << steps[failing] << " #" << failing;
    }
    // The take is only read on success as well.
    RetakeSplicer::splice(package, package.loadProject(), take, TimeRange{0.2, 0.6});
    EXPECT_EQ(differences(takeBefore, snapshot(take.url)), "");
}

TEST_F(RetakeFailureTest, UndoRestoresEveryFileOfTheRecordingAndTheProjectByteForByte) {
    std::filesystem::create_directories(package.derivedURL());
    writeFileAtomically(package.derivedURL() / "waveform-mic.bin", "old");
    const auto before = snapshot(package.url, false);
    RetakeSplicer::splice(package, package.loadProject(), take, TimeRange{0.2, 0.6});
    ASSERT_NE(differences(before, snapshot(package.url, false)), "");
    RetakeSplicer::undo(package);
    EXPECT_EQ(differences(before, snapshot(package.url, false)), "");
    EXPECT_TRUE(std::filesystem::is_empty(package.derivedURL()));  // made again from the restored recording
}

TEST_F(RetakeFailureTest, NamesFromTheTakeAreSinglePlainFileNames) {
    // A take whose manifest and catalog point outside its own recording folder.
    writeFileAtomically(folder.path() / "outside.png", "not the take's");
    RecordingManifest manifest = take.loadManifest();
    manifest.tracks.mic->file = "../../old.qmproj/recording/" + manifest.tracks.mic->file;
    take.saveManifest(manifest);
    CursorCatalog catalog;
    catalog.entries = {catalogEntry(0, "outside")};
    catalog.entries[0].file = "../../outside.png";
    take.saveCursorCatalog(catalog);
    writeCursorLog(take, {event(0.1, CursorEvent::Kind::move, 0)});

    RetakeSplicer::splice(package, package.loadProject(), take, TimeRange{0, 1});

    // The microphone counts as missing: the joined sound is silent, not the old recording's.
    const RecordingManifest after = package.loadManifest();
    AudioReader reader(package.recordingURL() / after.tracks.mic->file, 48000, 1);
    std::vector<float> samples;
    while (reader.read(samples) > 0) {
    }
    ASSERT_FALSE(samples.empty());
    float peak = 0;
    for (float v : samples) peak = std::max(peak, std::abs(v));
    EXPECT_LT(peak, 0.01f);
    // The image outside is neither copied nor named.
    const CursorCatalog merged = package.loadCursorCatalog();
    ASSERT_EQ(merged.entries.size(), 1u);
    EXPECT_EQ(merged.entries[0].file, "retake-1");
    for (const auto& item : std::filesystem::directory_iterator(package.cursorsURL())) {
        EXPECT_NE(readWholeFile(item.path()), "not the take's") << item.path();
    }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// The picture shown at `t` seconds of a movie.
std::vector<std::uint8_t> pictureAt(const std::filesystem::path& movie, double t) {
    VideoReader reader(movie);
    reader.seek(std::max(t - 1.0, 0.0));
    std::vector<std::uint8_t> last;
    while (std::optional<VideoFrame> frame = reader.nextFrame()) {
        if (frame->time > t + 1e-6) break;
        last = frame->pixels->bytes;
    }
    return last;
}

double meanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / static_cast<double>(a.size());
}

// A screen movie at 10 pictures a second with a key frame every 2 s, like a recorded take,
// whose pictures tell where they come from: in a 32-pixel square at the top left, red and
// green count the picture (ones and tens, 25 a step, far above what the colour conversion
// moves) and blue names the movie. The rest stays grey, so the encoder sees no scene change.
std::filesystem::path rampMovie(const TempFolder& folder, const char* name, double seconds, int blue,
                                int width = 160, std::vector<double> times = {}, VideoCodec codec = VideoCodec::h264) {
    const auto path = folder.path() / name;
    MovieWriterSettings settings;
    settings.video = VideoEncoding{};
    settings.video->width = width;
    settings.video->height = 100;
    settings.video->frameRate = 10;
    settings.video->timeScale = 600;
    settings.video->maxKeyFrameInterval = 20;
    settings.video->codec = codec;
    settings.fragmentInterval = 2;
    MovieWriter writer(path, settings);
    PixelBuffer picture(width, 100);
    if (times.empty()) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 10)); ++i) times.push_back(i / 10.0);
    }
    for (int i = 0; i < static_cast<int>(times.size()); ++i) {
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = picture.bytes.data() + y * picture.bytesPerRow + x * 4;
                const bool code = x < 32 && y < 32;
                p[0] = code ? static_cast<std::uint8_t>(blue) : 128;
                p[1] = code ? static_cast<std::uint8_t>(i / 10 * 25) : 128;
                p[2] = code ? static_cast<std::uint8_t>(i % 10 * 25) : 128;
                p[3] = 255;
            }
        }
        writer.appendVideoFrame(picture, std::llround(times[i] * 600));
    }
    writer.finish();
    return path;
}

// Which picture of which movie a joined picture is: (blue, picture number).
std::pair<int, int> whichPicture(const std::filesystem::path& movie, double t) {
    const std::vector<std::uint8_t> bytes = pictureAt(movie, t);
    double red = 0, green = 0, blue = 0;
    const int width = static_cast<int>(bytes.size() / 400);  // 100 rows of BGRA
    const double n = 16 * 16;
    for (int y = 4; y < 20; ++y) {  // inside the square (even scaled down), clear of its edge
        for (int x = 4; x < 20; ++x) {
            const std::uint8_t* p = bytes.data() + (y * width + x) * 4;
            blue += p[0];
            green += p[1];
            red += p[2];
        }
    }
    return {static_cast<int>(std::lround(blue / n / 10) * 10),
            static_cast<int>(std::lround(green / n / 25) * 10 + std::lround(red / n / 25))};
}

TEST(TrackJoinTest, CopiesWholeGroupsOfPicturesAndEncodesOnlyFromACutToTheNextKeyFrame) {
    TempFolder folder;
    const auto old = rampMovie(folder, "old.mov", 10, 40);
    const auto take = rampMovie(folder, "take.mov", 3, 200);
    const auto out = folder.path() / "joined.mov";
    // Old 0–5 s (cut between key frames at 4 and 6), the 3 s take, old from 7 s (key frame at 8).
    const TrackJoinCounts counts = joinTrack({{old, 0, 5, 5}, {take, 0, 3, 3}, {old, 7, 10, 3}}, true, out);
    EXPECT_TRUE(counts.copied);
    EXPECT_EQ(counts.encodedPictures, 10);  // 7.0 … 7.9
    EXPECT_EQ(counts.copiedPictures, 50 + 30 + 20);
    const MediaInfo info = probeMedia(out);
    ASSERT_TRUE(info.video);
    EXPECT_EQ(info.video->codecName, "h264");
    EXPECT_NEAR(info.video->duration, 11, 0.15);
    EXPECT_NE(readWholeFile(out).find("moof"), std::string::npos);  // written in fragments

    struct Sample {
        double joined;
        int blue;
        int picture;
    } samples[] = {{0.0, 40, 0},  {4.9, 40, 49},  {5.0, 200, 0}, {7.9, 200, 29},
                   {8.0, 40, 70}, {8.5, 40, 75},  {9.0, 40, 80}, {10.9, 40, 99}};
    for (const Sample& s : samples) {
        EXPECT_EQ(whichPicture(out, s.joined), std::make_pair(s.blue, s.picture)) << s.joined;
    }
}

TEST(TrackJoinTest, HevcIsCopiedTheSameWay) {
    TempFolder folder;
    const auto old = rampMovie(folder, "old.mov", 6, 40, 160, {}, VideoCodec::hevc);
    const auto take = rampMovie(folder, "take.mov", 2, 200, 160, {}, VideoCodec::hevc);
    const auto out = folder.path() / "joined.mov";
    const TrackJoinCounts counts = joinTrack({{old, 0, 3, 3}, {take, 0, 2, 2}, {old, 3, 6, 3}}, true, out);
    EXPECT_TRUE(counts.copied);
    EXPECT_GT(counts.encodedPictures, 0);  // from 3 s to the key frame at 4 s
    EXPECT_LE(counts.encodedPictures, 10);
    EXPECT_EQ(counts.copiedPictures + counts.encodedPictures, 80);
    EXPECT_EQ(probeMedia(out).video->codecName, "hevc");
    for (const auto& [joined, expected] : std::vector<std::pair<double, std::pair<int, int>>>{
             {2.9, {40, 29}}, {3.0, {200, 0}}, {4.9, {200, 19}}, {5.0, {40, 30}}, {6.5, {40, 45}}, {7.9, {40, 59}}}) {
        EXPECT_EQ(whichPicture(out, joined), expected) << joined;
    }
}

TEST(TrackJoinTest, ACutBetweenTwoPicturesOfARecordingShowsThePictureOnScreenThen) {
    // A recording adds a picture only when the screen changes.
    TempFolder folder;
    const auto old = rampMovie(folder, "old.mov", 3, 40, 160, {0, 0.5, 1.0, 2.5, 2.6});
    const auto out = folder.path() / "joined.mov";
    const TrackJoinCounts counts = joinTrack({{old, 1.2, 3, 1.8}}, true, out);
    EXPECT_TRUE(counts.copied);
    EXPECT_EQ(counts.encodedPictures, 3);  // picture 2 shown from the cut, then 3 and 4
    EXPECT_EQ(whichPicture(out, 0.0), std::make_pair(40, 2));
    EXPECT_EQ(whichPicture(out, 1.2), std::make_pair(40, 2));
    EXPECT_EQ(whichPicture(out, 1.35), std::make_pair(40, 3));
    EXPECT_EQ(whichPicture(out, 1.5), std::make_pair(40, 4));
}

TEST(TrackJoinTest, ATakeOfAnotherSizeOrCodecIsEncodedAgainToTheOldFormat) {
    struct Case {
        const char* what;
        int width;
        VideoCodec codec;
    } cases[] = {{"another size", 200, VideoCodec::h264}, {"another codec", 160, VideoCodec::hevc}};
    for (const Case& c : cases) {
        TempFolder folder;
        const auto old = rampMovie(folder, "old.mov", 4, 40);
        const auto take = rampMovie(folder, "take.mov", 2, 200, c.width, {}, c.codec);
        const auto out = folder.path() / "joined.mov";
        const TrackJoinCounts counts = joinTrack({{old, 0, 1, 1}, {take, 0, 2, 2}, {old, 3, 4, 1}}, true, out);
        EXPECT_FALSE(counts.copied) << c.what;
        const MediaInfo info = probeMedia(out);
        ASSERT_TRUE(info.video) << c.what;
        EXPECT_EQ(info.video->codecName, "h264") << c.what;
        EXPECT_EQ(info.video->width, 160) << c.what;
        EXPECT_NEAR(info.video->duration, 4, 0.15) << c.what;
        EXPECT_EQ(whichPicture(out, 1.5), std::make_pair(200, 5)) << c.what;
        EXPECT_EQ(whichPicture(out, 3.5), std::make_pair(40, 35)) << c.what;
    }
}

TEST(RetakeOfTheSampleTest, FiveToEightSecondsReplacedByAFourSecondTake) {
    TempFolder folder;
    DemoProjectOptions options;
    options.width = 160;
    options.height = 100;
    options.fps = 10;
    const ProjectPackage package = DemoProjectFactory::create(folder.path() / "sample.qmproj", options);  // 14 s
    options.duration = 4;
    const ProjectPackage take = DemoProjectFactory::create(folder.path() / "take.qmproj", options);
    {
        // The take shows plain red, so its pictures cannot pass for the old ones.
        MovieWriterSettings settings;
        settings.video = VideoEncoding{};
        settings.video->width = 160;
        settings.video->height = 100;
        settings.video->frameRate = 10;
        MovieWriter writer(take.recordingURL() / take.loadManifest().tracks.screen->file, settings);
        PixelBuffer red(160, 100);
        for (std::size_t i = 0; i < red.bytes.size(); i += 4) {
            red.bytes[i] = 0;
            red.bytes[i + 1] = 0;
            red.bytes[i + 2] = 255;
            red.bytes[i + 3] = 255;
        }
        for (int frame = 0; frame < 40; ++frame) writer.appendVideoFrame(red, frame);
        writer.finish();
    }
    writeCursorLog(package, {event(2), event(6), event(9)});
    writeCursorLog(take, {event(1)});
    const ProjectPackage old(folder.path() / "old.qmproj");
    std::filesystem::copy(package.url, old.url, std::filesystem::copy_options::recursive);

    const Project project = package.loadProject();
    const TimelineMapper mapper(project.clips);  // output 5–8 s in the recording's seconds
    const TimeRange source{mapper.sourceAtOutput(5).time, mapper.sourceAtOutput(8).time};
    ASSERT_EQ(source, (TimeRange{5, 8}));
    RetakeSplicer::splice(package, project, take, source);

    const RecordingManifest manifest = package.loadManifest();
    EXPECT_NEAR(manifest.duration, 15, 1e-9);  // 14 − 3 + 4
    const auto screen = [](const ProjectPackage& p) { return p.recordingURL() / p.loadManifest().tracks.screen->file; };
    for (const auto* file : {&manifest.tracks.screen->file, &manifest.tracks.camera->file}) {
        EXPECT_NEAR(probeMedia(package.recordingURL() / *file).video->duration, 15, 0.15) << *file;
    }
    for (const auto* file : {&manifest.tracks.mic->file, &manifest.tracks.system->file}) {
        EXPECT_NEAR(probeMedia(package.recordingURL() / *file).audio[0].duration, 15, 0.05) << *file;
    }
    // Old 0–5 s, then the take, then old 8 s to the end, picture by picture.
    struct Sample {
        double joined;
        const ProjectPackage* from;
        double at;
    } samples[] = {{1.0, &old, 1.0}, {4.5, &old, 4.5}, {5.5, &take, 0.5}, {8.5, &take, 3.5},
                   {9.5, &old, 8.5}, {14.5, &old, 13.5}};
    for (const Sample& s : samples) {
        const auto joined = pictureAt(screen(package), s.joined);
        EXPECT_LT(meanDifference(joined, pictureAt(screen(*s.from), s.at)), 4) << s.joined;
    }
    // The take's pictures are not the old ones they replace.
    EXPECT_GT(meanDifference(pictureAt(screen(package), 6.0), pictureAt(screen(old), 6.0)), 40);
    EXPECT_GT(meanDifference(pictureAt(screen(package), 9.5), pictureAt(screen(take), 3.9)), 40);

    std::vector<double> times;
    for (const auto& e : package.loadCursorLog().events) times.push_back(e.t);
    EXPECT_EQ(times, (std::vector<double>{2, 6, 10}));  // 6 from the take's 1 s; 9 moved by +1
    EXPECT_TRUE(RetakeSplicer::hasBackup(package));
    int backups = 0;
    for (const auto& item : std::filesystem::directory_iterator(package.url)) {
        backups += item.path().filename().string().find("before-retake") != std::string::npos;
    }
    EXPECT_EQ(backups, 2);  // the recording's and the project's

    // Undo puts every file of the recording and the project back as it was.
    RetakeSplicer::undo(package);
    EXPECT_EQ(differences(snapshot(old.url, false), snapshot(package.url, false)), "");
}

}  // namespace
}  // namespace qm
