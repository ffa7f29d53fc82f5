// What an export refuses before it writes, and what it leaves behind when it cannot finish:
// targets it must not touch, recordings that would export with content missing, values that
// would make work for media that does not exist, and the staging folders of killed exports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include <climits>
#include <cmath>
#include <limits>
#include <fstream>
#include <functional>

#include "core/model/project_file.hpp"
#include "core/package/file_io.hpp"
#include "core/package/staging_folder.hpp"
#include "export/export_checks.hpp"
#include "export/export_engine.hpp"
#include "export/export_staging.hpp"
#include "platform/media/audio_reader.hpp"
#include "platform/media/gif_writer.hpp"
#include "platform/media/sound_file.hpp"
#include "platform/media/media_probe.hpp"
#include "support/export_test_support.hpp"
#include "support/special_files.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

void runExport(const fs::path& package, const fs::path& target, ExportFormat format = ExportFormat::mp4) {
    ProjectPackage p(package);
    auto assets = std::make_shared<const RecordingAssets>(p);
    Project project = p.loadProject();
    ExportSettings settings = project.exportDefaults;
    settings.format = format;
    ExportEngine engine(project, assets, settings, AudioDerivatives{}, {}, {});
    engine.run(target, {});
}

std::string errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

TEST(ExportSafety, TargetsThatAreNotFilesOutsideThePackageAreRefused) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const auto screen = package / "recording" / "screen.mov";
    const std::string screenBytes = readWholeFile(screen, 1u << 30);
    fs::create_directories(folder.path() / "folder");
    ASSERT_EQ(::mkfifo((folder.path() / "pipe").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", folder.path() / "device");
    fs::create_symlink(folder.path() / "nowhere", folder.path() / "dangling");
    fs::create_symlink(package, folder.path() / "package-link");

    struct Case {
        fs::path target;
        const char* says;
    };
    const Case cases[] = {
        {screen, "inside the project package"},
        {package / "recording" / ".." / "new.mp4", "inside the project package"},
        {folder.path() / "package-link" / "out.mp4", "inside the project package"},
        {package, "inside the project package"},
        {folder.path() / "folder", "not a regular file"},
        {folder.path() / "pipe", "not a regular file"},
        {folder.path() / "device", "not a regular file"},
        {folder.path() / "dangling", "symbolic link to nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.string());
        const std::string error = errorOf([&] { runExport(package, c.target); });
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    EXPECT_EQ(readWholeFile(screen, 1u << 30), screenBytes);
    EXPECT_TRUE(fs::is_fifo(folder.path() / "pipe"));
    EXPECT_TRUE(fs::is_symlink(folder.path() / "device"));
    EXPECT_EQ(testing::strayFiles(folder.path(), {"copy.qmproj", "folder", "pipe", "device", "dangling", "package-link"}), 0);
    for (const auto& entry : fs::directory_iterator(package / "recording"))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();

    // A link to a regular file is a file: the export replaces the link.
    std::ofstream(folder.path() / "old.mp4") << "old";
    fs::create_symlink(folder.path() / "old.mp4", folder.path() / "link.mp4");
    runExport(package, folder.path() / "link.mp4");
    EXPECT_TRUE(probeMedia(folder.path() / "link.mp4").video.has_value());
}

// Any file of the package replaced by a named pipe: the export ends (with an error where
// the file is indispensable, without the file's content where it is not) and never waits.
TEST(ExportSafety, NoPackageFileThatIsAPipeMakesTheExportWait) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const ProjectPackage p(package);
    std::vector<fs::path> files = {p.projectURL(), p.manifestURL(), p.cursorLogURL(), p.keyLogURL(), p.flagsURL(),
                                   p.elementsURL(), p.cursorCatalogURL()};
    const auto tracks = p.loadManifest().tracks;
    for (const auto& name : {tracks.screen->file, tracks.camera->file, tracks.mic->file, tracks.system->file})
        files.push_back(p.recordingURL() / name);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto kept = file.string() + ".kept";
        const bool existed = fs::exists(file);
        if (existed) fs::rename(file, kept);
        {
            testing::FifoWatch fifo(file);
            errorOf([&] { runExport(package, folder.path() / "out.mp4"); });
            EXPECT_FALSE(fifo.blockedAReader());
        }
        fs::remove(file);
        if (existed) fs::rename(kept, file);
    }
}

TEST(ExportSafety, TracksThatAreNotPlainFileNamesFailTheExport) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const ProjectPackage p(package);
    const RecordingManifest original = p.loadManifest();
    using Edit = std::function<void(RecordingManifest::Tracks&, const std::string&)>;
    const std::pair<Edit, const char*> tracks[] = {
        {[](auto& t, const auto& name) { t.screen->file = name; }, "screen"},
        {[](auto& t, const auto& name) { t.camera->file = name; }, "camera"},
        {[](auto& t, const auto& name) { t.mic->file = name; }, "microphone"},
        {[](auto& t, const auto& name) { t.system->file = name; }, "system sound"},
    };
    for (const auto& [edit, what] : tracks) {
        for (const std::string name : {"../screen.mov", "", ".", "..", "/etc/passwd"}) {
            SCOPED_TRACE(std::string(what) + " named \"" + name + "\"");
            RecordingManifest manifest = original;
            edit(manifest.tracks, name);
            p.saveManifest(manifest);
            const auto out = folder.path() / "out.mp4";
            const std::string error = errorOf([&] { runExport(package, out, ExportFormat::mp4); });
            EXPECT_NE(error.find(std::string("The recording's ") + what + " track is named"), std::string::npos) << error;
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

TEST(ExportSafety, MoviesLargerThanTheGpuTakesAreRefused) {
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const RecordingAssets assets{ProjectPackage(package)};
    // The fixture's screen is 320 × 200, its camera 960 × 540; a hidden camera is not read.
    EXPECT_NO_THROW(checkRecordingTracks(assets, false, true, 320));
    EXPECT_NO_THROW(checkRecordingTracks(assets, true, true, 960));
    std::string error = errorOf([&] { checkRecordingTracks(assets, false, true, 319); });
    EXPECT_NE(error.find("The screen movie is 320 by 200 pixels"), std::string::npos) << error;
    EXPECT_NE(error.find("at most 319 pixels"), std::string::npos) << error;
    error = errorOf([&] { checkRecordingTracks(assets, true, true, 959); });
    EXPECT_NE(error.find("The camera movie is 960 by 540 pixels"), std::string::npos) << error;
}

// A manifest whose sizes or length cannot be true of its movie: the export is refused with a
// sentence that says so, never made with a wrong picture.
TEST(ExportSafety, AManifestThatCannotBeTrueOfItsMovieIsRefused) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const ProjectPackage p(package);
    const RecordingManifest original = p.loadManifest();
    using Edit = std::function<void(RecordingManifest&)>;
    struct Case {
        const char* name;
        Edit edit;
        const char* says;
    };
    const double tiny = std::numeric_limits<double>::denorm_min();
    const Case cases[] = {
        {"pixel width 1e308", [](auto& m) { m.source.pixelSize.width = 1e308; }, "gives the screen a size of"},
        {"pixel height 5e-324", [&](auto& m) { m.source.pixelSize.height = tiny; }, "gives the screen a size of"},
        {"pixel width -5", [](auto& m) { m.source.pixelSize.width = -5; }, "gives the screen a size of"},
        {"pixel width 2^64", [](auto& m) { m.source.pixelSize.width = 18446744073709551616.0; }, "gives the screen a size of"},
        {"pixels unlike the movie's", [](auto& m) { m.source.pixelSize = {640, 400}; }, "but its movie is 320 by 200"},
        {"point width -5", [](auto& m) { m.source.pointSize.width = -5; }, "gives the recorded area a size of"},
        {"point width 5e-324", [&](auto& m) { m.source.pointSize.width = tiny; }, "gives the recorded area a size of"},
        {"points of another shape", [](auto& m) { m.source.pointSize = {100, 1000}; }, "points but"},
        {"duration 5e-324", [&](auto& m) { m.duration = tiny; }, "says the recording lasts"},
        {"duration -1", [](auto& m) { m.duration = -1; }, "gives the recording a length of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingManifest manifest = original;
        c.edit(manifest);
        p.saveManifest(manifest);
        const auto out = folder.path() / "out.mp4";
        const std::string error = errorOf([&] { runExport(package, out); });
        EXPECT_NE(error.find("The recording's manifest"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(out));
    }
    // Points at another scale than pixels are what a high-density screen records.
    RecordingManifest scaled = original;
    scaled.source.pointSize = {original.source.pixelSize.width / 2, original.source.pixelSize.height / 2};
    p.saveManifest(scaled);
    EXPECT_EQ(errorOf([&] { runExport(package, folder.path() / "scaled.mp4"); }), "");
}

// A manifest that names no screen track would export an empty frame for the whole video:
// refused with a sentence, nothing written.
TEST(ExportSafety, AManifestWithoutAScreenTrackIsRefused) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const ProjectPackage p(package);
    RecordingManifest manifest = p.loadManifest();
    manifest.tracks.screen.reset();
    for (const bool otherTracks : {true, false}) {
        SCOPED_TRACE(otherTracks ? "camera and sound only" : "no tracks at all");
        if (!otherTracks) manifest.tracks = {};
        p.saveManifest(manifest);
        const auto out = folder.path() / "out.mp4";
        EXPECT_EQ(errorOf([&] { runExport(package, out); }), "Export failed: This project has no screen recording.");
        EXPECT_EQ(errorOf([&] { checkManifestAgainstMedia(RecordingAssets(p)); }),
                  "Export failed: This project has no screen recording.");
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(testing::strayFiles(folder.path(), {"copy.qmproj"}), 0);
    }
}

// A picture of the look that cannot be read (a pipe, a device, a folder, garbage, a file that
// is not there, a huge claimed size, a vast file) is named with the reason, and the video is
// made without it, quickly and without waiting on the pipe.
TEST(ExportSafety, APictureThatCannotBeReadIsNamed) {
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const fs::path pipe = folder.path() / "pipe.png";
    testing::FifoWatch fifo(pipe);
    fs::create_directories(folder.path() / "folder.png");
    std::ofstream(folder.path() / "garbage.png") << "not a picture at all";
    // A PNG that claims 30000 by 30000 pixels.
    const char huge[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x75\x30\x00\x00\x75\x30\x08\x02"
        "\x00\x00\x00\xe9\x45\x6f\xed\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x60\xa0\x3d\x00\x00\x00\x64\x00"
        "\x01\x86\x64\x3c\x35\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    std::ofstream(folder.path() / "huge.png", std::ios::binary).write(huge, sizeof huge - 1);
    // Six gigabytes of nothing, taking no room on the disk.
    const fs::path vast = folder.path() / "vast.png";
    std::ofstream(vast).close();
    fs::resize_file(vast, 6ull << 30);
    const fs::path pictures[] = {pipe, "/dev/zero", folder.path() / "folder.png", folder.path() / "garbage.png",
                                 folder.path() / "missing.png", folder.path() / "huge.png", vast};
    Project project = ProjectPackage(package).loadProject();
    for (const fs::path& picture : pictures) {
        SCOPED_TRACE(picture.filename().string());
        Project background = project;
        background.look.background.kind = BackgroundKind::image;
        background.look.background.imagePath = picture.string();
        Project watermark = project;
        watermark.brand.watermarkEnabled = true;
        watermark.brand.watermarkPath = picture.string();
        const auto onBackground = unreadablePictures(background, package);
        const auto onWatermark = unreadablePictures(watermark, package);
        ASSERT_EQ(onBackground.size(), 1u);
        ASSERT_EQ(onWatermark.size(), 1u);
        EXPECT_EQ(onBackground[0].rfind("The background picture \"" + picture.string() + "\" could not be read (", 0), 0u)
            << onBackground[0];
        EXPECT_NE(onBackground[0].find("), so the standard background is drawn in its place."), std::string::npos);
        EXPECT_EQ(onWatermark[0].rfind("The watermark picture \"" + picture.string() + "\" could not be read (", 0), 0u)
            << onWatermark[0];
        EXPECT_NE(onWatermark[0].find("), so the watermark is left out."), std::string::npos);
    }
    EXPECT_FALSE(fifo.blockedAReader());
    // A picture that reads says nothing; a look that draws no picture checks none.
    Project readable = project;
    readable.look.background.kind = BackgroundKind::image;
    readable.look.background.imagePath = (package / "derived" / "readable.png").string();
    QImage(32, 16, QImage::Format_RGB32).save(QString::fromStdString(*readable.look.background.imagePath));
    EXPECT_TRUE(unreadablePictures(readable, package).empty());
    Project unused = project;
    unused.look.background.kind = BackgroundKind::gradient;
    unused.look.background.imagePath = "/dev/zero";
    unused.brand.watermarkEnabled = false;
    unused.brand.watermarkPath = "/dev/zero";
    EXPECT_TRUE(unreadablePictures(unused, package).empty());
}

// The export says so too, and still makes the video.
TEST(ExportSafety, AnExportWithAnUnreadablePictureNamesItAndFinishes) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const ProjectPackage p(package);
    Project project = p.loadProject();
    project.look.background.kind = BackgroundKind::image;
    project.look.background.imagePath = "/dev/zero";
    project.brand.watermarkEnabled = true;
    project.brand.watermarkPath = (folder.path() / "gone.png").string();
    ExportEngine engine(project, std::make_shared<const RecordingAssets>(p), project.exportDefaults, AudioDerivatives{},
                        {}, {});
    const auto out = folder.path() / "out.mp4";
    engine.run(out, {});
    EXPECT_TRUE(fs::exists(out));
    ASSERT_EQ(engine.notes().size(), 2u);
    EXPECT_NE(engine.notes()[0].find("\"/dev/zero\""), std::string::npos) << engine.notes()[0];
    EXPECT_NE(engine.notes()[1].find("gone.png"), std::string::npos) << engine.notes()[1];
}

// A project (and manifest) claiming a recording far longer than its media: the export is
// as long as the media, not a million frames.
TEST(ExportSafety, AClaimedLengthBeyondTheMediaIsCutToIt) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const ProjectPackage p(package);
    RecordingManifest manifest = p.loadManifest();
    manifest.duration = 1e5;
    p.saveManifest(manifest);
    Project project = p.loadProject();
    project.sourceDuration = 1e5;
    project.clips.back().sourceEnd = 1e5;
    p.saveProject(project);

    const RecordingAssets assets{p};
    Project loaded = p.loadProject();
    EXPECT_EQ(loaded.sourceDuration, 1e5);
    EXPECT_TRUE(fitToRecordedMedia(loaded, assets));
    EXPECT_NEAR(loaded.sourceDuration, 2.0, 0.2);
    EXPECT_LE(loaded.outputDuration(), loaded.sourceDuration);
    EXPECT_FALSE(fitToRecordedMedia(loaded, assets));

    const auto out = folder.path() / "out.gif";
    runExport(package, out, ExportFormat::gif);
    EXPECT_LT(inspectGif(out).delays.size(), 40u);
}

// Sound that is not numbers, or gains far outside what the settings offer, still export:
// such samples are silence, such gains the nearest the settings allow.
TEST(ExportSafety, NonFiniteSamplesAndHugeGainsExportAsSound) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    const ProjectPackage p(package);
    // A float microphone track with a stretch of NaN and infinities in a 440 Hz tone.
    std::vector<float> tone(48000 * 2);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / 48000));
    for (std::size_t i = 24000; i < 30000; ++i) tone[i] = i % 2 ? NAN : INFINITY;
    writeMonoFloatCaf(package / "recording" / "mic.caf", tone, 48000);
    RecordingManifest manifest = p.loadManifest();
    manifest.tracks.mic->file = "mic.caf";
    p.saveManifest(manifest);

    AudioReader reader(package / "recording" / "mic.caf", 48000, 1);
    std::vector<float> read;
    reader.readAll(read);
    ASSERT_EQ(read.size(), tone.size());
    EXPECT_EQ(read[25001], 0.0f);
    EXPECT_EQ(read[1000], tone[1000]);

    for (const double volume : {1.0, 1e308, -1e308}) {
        SCOPED_TRACE(volume);
        Project project = p.loadProject();
        project.audio.micVolume = volume;
        project.audio.systemVolume = volume;
        p.saveProject(project);
        const auto out = folder.path() / "out.mp4";
        ASSERT_NO_THROW(runExport(package, out));
        AudioReader sound(out, 48000, 2);
        std::vector<float> mixed;
        sound.readAll(mixed);
        ASSERT_GT(mixed.size(), 48000u);
        float peak = 0;
        for (const float v : mixed) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::abs(v));
        }
        EXPECT_LE(peak, 1.05f);
        // A gain below zero is no gain at all; the others are heard.
        if (volume > 0) {
            EXPECT_GT(peak, 0.1f);
        }
    }
}

TEST(ExportSafety, StagingFoldersOfExportsThatDiedAreRemovedAndLiveOnesKept) {
    TempFolder folder;
    const auto target = folder.path() / "out.mp4";
    // A writer that is killed leaves its folder; the next writer removes it.
    const pid_t child = ::fork();
    if (child == 0) {
        StagingFolder staging(target);
        std::ofstream(staging.path() / "export") << "partial";
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(testing::strayFiles(folder.path(), {}), 1);

    StagingFolder live(target);
    StagingFile liveFile(target);
    // A temporary file of that name that nobody holds was left by a writer that died too.
    std::ofstream(folder.path() / ".out.mp4.0123abcd.tmp") << "a file a killed writer left";
    fs::create_directories(folder.path() / ".other.mp4.0123abcd.tmp");
    EXPECT_EQ(StagingFolder::removeAbandoned(target), 2);
    EXPECT_TRUE(fs::is_directory(live.path()));
    EXPECT_TRUE(fs::exists(liveFile.path()));
    EXPECT_FALSE(fs::exists(folder.path() / ".out.mp4.0123abcd.tmp"));
    EXPECT_TRUE(fs::exists(folder.path() / ".other.mp4.0123abcd.tmp"));
    EXPECT_EQ(testing::strayFiles(folder.path(), {live.path().filename().string(), liveFile.path().filename().string(),
                                                  ".other.mp4.0123abcd.tmp"}),
              0);
}

TEST(ExportSafety, NamesAsLongAsAllowedStillExport) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = testing::copyOfFixture(folder.path());
    // 255 bytes, the longest name there is, some of them two-byte characters.
    std::string name;
    while (name.size() < NAME_MAX - 4 - 1) name += name.size() % 3 ? "a" : "\xc3\xa9";
    while (name.size() < NAME_MAX - 4) name += "b";
    name += ".mp4";
    ASSERT_EQ(name.size(), static_cast<std::size_t>(NAME_MAX));
    const auto out = folder.path() / name;
    runExport(package, out);
    EXPECT_TRUE(probeMedia(out).video.has_value());
    EXPECT_EQ(testing::strayFiles(folder.path(), {"copy.qmproj", name}), 0);

    const std::string prefix = StagingFolder::namePrefix(out);
    EXPECT_LE(prefix.size() + 13, static_cast<std::size_t>(NAME_MAX));
    EXPECT_GE(prefix.size() + 13, static_cast<std::size_t>(NAME_MAX) - 3);
    EXPECT_NE(static_cast<unsigned char>(prefix.back()) & 0xC0, 0x80u) << "a character cut in two";
}

TEST(ExportSafety, RunningOutOfMemoryOrThreadsSaysSo) {
    TempFolder folder;
    const auto target = folder.path() / "out.mp4";
    const std::pair<std::function<void()>, const char*> failures[] = {
        {[] { throw std::bad_alloc(); }, "not enough memory"},
        {[] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
         "could not start another thread"},
    };
    for (const auto& [fail, says] : failures) {
        const std::string error = errorOf([&] {
            runStaged(target, [&](const fs::path& file) {
                std::ofstream(file) << "half";
                fail();
            });
        });
        EXPECT_NE(error.find(says), std::string::npos) << error;
        EXPECT_EQ(testing::strayFiles(folder.path(), {}), 0);
    }
}

}  // namespace
}  // namespace qm
