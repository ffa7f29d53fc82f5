// Recovering interrupted takes and making projects of video files, on small movies that
// ffmpeg writes for each test.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/shell/recovery.hpp"
#include "app/shell/video_import.hpp"
#include "core/capture/project_finalizer.hpp"
#include "core/package/file_io.hpp"
#include "platform/media/media_probe.hpp"
#include "shell_fakes.hpp"

extern char** environ;

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Runs ffmpeg quietly with the given arguments; fails the test when it does.
void ffmpeg(const std::string& arguments) {
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A screen video of `seconds`, written fragmented as the capture writes it.
void writeFragmentedMovie(const fs::path& path, double seconds) {
    ffmpeg("-f lavfi -i testsrc=size=320x240:rate=30 -t " + std::to_string(seconds) +
           " -c:v libx264 -pix_fmt yuv420p -g 15 -movflags frag_keyframe+empty_moov+default_base_moof " +
           quoted(path));
}

RecordingManifest recordingManifest(bool withCamera, bool withMic) {
    RecordingManifest::Tracks tracks;
    tracks.screen = RecordingManifest::VideoTrack{"screen.mov", 30, "h264", {}, 320, 240};
    if (withCamera) tracks.camera = RecordingManifest::VideoTrack{"camera.mov", 30, "h264", "Webcam", 320, 240};
    if (withMic) tracks.mic = RecordingManifest::AudioTrack{"mic.caf", "Desk microphone", 1, 48000};
    RecordingManifest::Source source;
    source.kind = RecordingManifest::SourceKind::display;
    source.displayID = 1;
    source.pointSize = {320, 240};
    source.pixelSize = {320, 240};
    return RecordingManifest(RecordingManifest::State::recording, 0, source, tracks, RecordingManifest::Input{});
}

class RecoveryTest : public CoordinatorFixture {
protected:
    fs::path projects() const { return fs::path(settings->projectsFolderPath()); }

    // A package left by a take that never stopped: manifest "recording", no project.json.
    ProjectPackage interrupted(const std::string& name, double screenSeconds, bool withCamera = true) {
        const ProjectPackage package(projects() / (name + ".qmproj"));
        package.createDirectories();
        writeFragmentedMovie(package.recordingURL() / "screen.mov", screenSeconds);
        package.saveManifest(recordingManifest(withCamera, false));
        std::ofstream(package.url / ".recording.lock") << "4242\n";  // left over from the crash
        return package;
    }

    void finalizeWithTestSettings() {
        finalizer = [this](const ProjectPackage& p, const RecordingManifest& m, const std::string& n) {
            finalizeRecording(p, m, n, *settings, nullptr, nullptr);
        };
    }
    ProjectFinalizer finalizer;
};

// A process that holds the package's lock as a live recording would, stopped by its pid.
class LockHolder {
public:
    explicit LockHolder(const ProjectPackage& package) : package_(package) {
        const std::string lock = (package.url / ".recording.lock").string();
        const char* argv[] = {"flock", "-x", lock.c_str(), "sleep", "30", nullptr};
        // Its own process group, so the sleep that inherits the lock is stopped with it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawnp(&pid_, "flock", nullptr, &attributes, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        for (int i = 0; i < 200 && pid_ > 0 && !RecordingLock::isHeld(package); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~LockHolder() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        // The sleep that shares the lock ends a moment after flock itself.
        for (int i = 0; i < 300 && RecordingLock::isHeld(package_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bool running() const { return pid_ > 0; }

private:
    ProjectPackage package_;
    pid_t pid_ = -1;
};

TEST_F(RecoveryTest, AnInterruptedTakeIsRecoveredWithItsRealDurationAndWithoutItsMissingCamera) {
    const ProjectPackage package = interrupted("Recording 2026-12-16 at 10.30.00", 2.0);
    const auto found = interruptedPackages(projects(), std::nullopt);
    ASSERT_EQ(found, std::vector<ProjectPackage>{package});

    recoverPackage(package, *settings);
    const RecordingManifest manifest = package.loadManifest();
    EXPECT_EQ(manifest.state, RecordingManifest::State::recovered);
    EXPECT_NEAR(manifest.duration, 2.0, 0.05);
    EXPECT_FALSE(manifest.tracks.camera);
    ASSERT_TRUE(manifest.tracks.screen);
    EXPECT_EQ(manifest.tracks.screen->fps, 30);  // everything else as it was
    EXPECT_EQ(manifest.source.displayID, 1u);
    EXPECT_EQ(package.loadProject().name, "Recording 2026-12-16 at 10.30.00");
    // Nothing of the take is moved, and the lock file the crash left is gone.
    EXPECT_FALSE(fs::exists(package.url / ".recording.lock"));
    EXPECT_TRUE(interruptedPackages(projects(), std::nullopt).empty());
}

TEST_F(RecoveryTest, APackageWhoseLockALiveProcessHoldsIsNotOfferedAndItsPathIsKept) {
    const ProjectPackage package = interrupted("Live", 2.0);
    // The path names a package elsewhere, as a take recorded into another folder would.
    const ProjectPackage elsewhere(root / "elsewhere" / "Other.qmproj");
    elsewhere.createDirectories();
    writeFragmentedMovie(elsewhere.recordingURL() / "screen.mov", 1.0);
    elsewhere.saveManifest(recordingManifest(false, false));
    {
        LockHolder holder(package);
        ASSERT_TRUE(holder.running());
        defaults->set(activeRecordingPathKey, package.url.string());
        EXPECT_TRUE(interruptedPackages(projects(), package.url.string()).empty());
        auto& c = make();
        c.offerRecovery(nullptr);
        EXPECT_TRUE(panels.alerts.empty());
        EXPECT_EQ(defaults->text(activeRecordingPathKey), package.url.string());
    }
    // Once the holder is gone the package is offered, found once although found two ways.
    EXPECT_EQ(interruptedPackages(projects(), package.url.string()).size(), 1u);
    const auto both = interruptedPackages(projects(), elsewhere.url.string());
    EXPECT_EQ(both.size(), 2u);
}

TEST_F(RecoveryTest, OnlyRecordingsThatDidNotFinishAreOffered) {
    struct Case {
        std::string name;
        std::function<void(const ProjectPackage&)> spoil;
    };
    const std::vector<Case> cases = {
        {"Finished", [](const ProjectPackage& p) {
             auto m = p.loadManifest();
             m.state = RecordingManifest::State::finished;
             p.saveManifest(m);
         }},
        {"Imported", [](const ProjectPackage& p) {
             auto m = p.loadManifest();
             m.state = RecordingManifest::State::imported;
             p.saveManifest(m);
         }},
        {"Missing key", [](const ProjectPackage& p) {
             writeFileAtomically(p.manifestURL(), std::string(R"({"formatVersion":1,"state":"recording"})"));
         }},
        {"No manifest", [](const ProjectPackage& p) { fs::remove(p.manifestURL()); }},
    };
    for (const Case& k : cases) {
        const ProjectPackage p(projects() / (k.name + ".qmproj"));
        p.createDirectories();
        p.saveManifest(recordingManifest(false, false));
        k.spoil(p);
    }
    // A folder whose extension is not exactly "qmproj".
    const ProjectPackage upper(projects() / "Upper.QMPROJ");
    upper.createDirectories();
    upper.saveManifest(recordingManifest(false, false));
    EXPECT_TRUE(interruptedPackages(projects(), std::nullopt).empty());
    EXPECT_TRUE(interruptedPackages(root / "no such folder", std::nullopt).empty());
}

TEST_F(RecoveryTest, ScreenVideosOfATenthOfASecondOrLessAreRefused) {
    struct Case {
        int frames;  // at 100 frames a second
        bool accepted;
    };
    for (const Case& k : {Case{10, false}, Case{11, true}}) {
        const ProjectPackage p(projects() / ("Short " + std::to_string(k.frames) + ".qmproj"));
        p.createDirectories();
        ffmpeg("-f lavfi -i color=size=64x64:rate=100 -frames:v " + std::to_string(k.frames) +
               " -c:v libx264 -pix_fmt yuv420p " + quoted(p.recordingURL() / "screen.mov"));
        p.saveManifest(recordingManifest(false, false));
        const std::string before = readWholeFile(p.manifestURL());
        if (k.accepted) {
            EXPECT_NO_THROW(recoverPackage(p, *settings));
        } else {
            try {
                recoverPackage(p, *settings);
                ADD_FAILURE() << "accepted " << k.frames << " frames";
            } catch (const CaptureError& e) {
                EXPECT_STREQ(e.what(), "The screen video is empty or unreadable.");
            }
            // A failed recovery leaves the package as it was, to be offered again.
            EXPECT_EQ(readWholeFile(p.manifestURL()), before);
            EXPECT_FALSE(fs::exists(p.projectURL()));
        }
    }
    const ProjectPackage noScreen(projects() / "No screen.qmproj");
    noScreen.createDirectories();
    auto manifest = recordingManifest(false, false);
    manifest.tracks.screen.reset();
    noScreen.saveManifest(manifest);
    try {
        recoverPackage(noScreen, *settings);
        ADD_FAILURE();
    } catch (const CaptureError& e) {
        EXPECT_STREQ(e.what(), "The recording has no screen video.");
    }
}

TEST_F(RecoveryTest, TheOfferAsksForEachPackageAndActsOnEachAnswer) {
    finalizeWithTestSettings();
    const ProjectPackage recover = interrupted("A", 1.0);
    const ProjectPackage trash = interrupted("B", 1.0);
    const ProjectPackage later = interrupted("C", 1.0);
    const ProjectPackage broken = interrupted("D", 1.0);
    writeFragmentedMovie(broken.recordingURL() / "screen.mov", 0.05);
    defaults->set(activeRecordingPathKey, (root / "gone.qmproj").string());
    AppCoordinator c({panels, scheduler, inputs, *settings, {}, {}, finalizer});
    // The scan's order is the folder's: answer by the name each question shows.
    panels.answers.clear();
    std::vector<std::string> asked;
    std::vector<ProjectPackage> recovered;
    std::map<std::string, int> answerFor = {{"A", 0}, {"B", 1}, {"C", 2}, {"D", 0}};
    std::function<void()> hook;
    hook = [&] {
        const AlertContent& alert = panels.alerts.back();
        for (const auto& [name, answer] : answerFor)
            if (alert.text == "\u201C" + name + "\u201D was interrupted. Most of it can be recovered.")
                panels.answers = {answer}, asked.push_back(name);
        panels.duringAlert = hook;
    };
    panels.duringAlert = hook;
    c.offerRecovery([&](const ProjectPackage& p) { recovered.push_back(p); });
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(panels.alerts[0].title, "A recording didn't finish");
    EXPECT_EQ(panels.alerts[0].buttons, (std::vector<std::string>{"Recover", "Move to Trash", "Later"}));
    // The prompt goes on without waiting for the recoveries; they end afterwards.
    EXPECT_TRUE(recovered.empty());
    EXPECT_FALSE(defaults->text(activeRecordingPathKey));
    panels.duringAlert = nullptr;
    scheduler.drainBackground();
    EXPECT_EQ(recovered, std::vector<ProjectPackage>{recover});
    EXPECT_EQ(panels.trashed, std::vector<fs::path>{trash.url});
    EXPECT_EQ(panels.alerts.back(),
              (AlertContent{"This recording couldn't be recovered", "The screen video is empty or unreadable.", {}}));
    EXPECT_EQ(interruptedPackages(projects(), std::nullopt).size(), 2u);  // C later, D failed
}

TEST_F(RecoveryTest, TheLaunchOffersRecoveryOnlyOutsideAutomationRuns) {
    interrupted("Crash", 1.0, false);
    for (bool automation : {true, false}) {
        panels = FakePanels();
        panels.answers = {2};  // Later
        registrations.clear();
        auto& c = make();
        c.runLaunchTasks(automation, nullptr);
        EXPECT_EQ(registrations, std::vector<int>{2});
        EXPECT_EQ(panels.alerts.size(), automation ? 0u : 1u);
    }
}

// ---- Importing a video ------------------------------------------------------------------------

class ImportTest : public RecoveryTest {};

TEST_F(ImportTest, AClipBesideTakenNamesGetsTheNextFreeNameAndAFaithfulCopy) {
    fs::create_directories(projects() / "demo.qmproj");
    fs::create_directories(projects() / "demo 2.qmproj");
    const fs::path clip = root / "demo.mp4";
    ffmpeg("-f lavfi -i testsrc=size=320x240:rate=30 -t 1 -c:v libx264 -pix_fmt yuv420p " + quoted(clip));
    finalizeWithTestSettings();
    const ProjectPackage package = createProjectFromVideo(clip, projects(), finalizer);
    EXPECT_EQ(package.url, projects() / "demo 3.qmproj");
    EXPECT_EQ(readWholeFile(package.recordingURL() / "screen.mov"), readWholeFile(clip));
    EXPECT_EQ(package.loadProject().name, "demo");
    const RecordingManifest m = package.loadManifest();
    EXPECT_EQ(m.state, RecordingManifest::State::imported);
    EXPECT_EQ(m.source.kind, RecordingManifest::SourceKind::imported);
    EXPECT_EQ(m.source.pixelSize, (Size2{320, 240}));
    EXPECT_NEAR(m.duration, 1.0, 0.05);
    EXPECT_FALSE(m.tracks.system);  // no sound in the clip
    EXPECT_TRUE(fs::is_directory(package.cursorsURL()));
    EXPECT_TRUE(fs::is_directory(package.derivedURL()));
}

TEST_F(ImportTest, ARotatedClipSwapsWidthAndHeightAndSoundBecomesTheSystemTrack) {
    const fs::path stored = root / "stored.mp4";
    const fs::path clip = root / "phone.mov";
    ffmpeg("-f lavfi -i testsrc=size=320x240:rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 1 "
           "-c:v libx264 -pix_fmt yuv420p -c:a aac " + quoted(stored));
    ffmpeg("-i " + quoted(stored) + " -c copy -metadata:s:v:0 rotate=90 " + quoted(clip));
    const ProjectPackage package = createProjectFromVideo(clip, root / "new" / "projects", nullptr);
    EXPECT_EQ(package.url, root / "new" / "projects" / "phone.qmproj");  // the folder is made
    const RecordingManifest m = package.loadManifest();
    EXPECT_EQ(m.source.pointSize, (Size2{240, 320}));
    EXPECT_EQ(m.source.pixelSize, (Size2{240, 320}));
    ASSERT_TRUE(m.tracks.system);
    EXPECT_EQ(m.tracks.system->file, "screen.mov");
}

TEST_F(ImportTest, SoundWithoutPictureIsRefusedAndLeavesTheEmptyPackage) {
    const fs::path clip = root / "voice memo.mov";
    ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000 -t 1 -c:a aac " + quoted(clip));
    try {
        createProjectFromVideo(clip, projects(), nullptr);
        ADD_FAILURE();
    } catch (const CaptureError& e) {
        EXPECT_STREQ(e.what(), "\u201Cvoice memo.mov\u201D has no video track.");
    }
    EXPECT_TRUE(fs::is_directory(projects() / "voice memo.qmproj" / "recording"));
    EXPECT_FALSE(fs::exists(projects() / "voice memo.qmproj" / "recording" / "manifest.json"));
}

TEST_F(ImportTest, TwoImportsAtOnceNeverShareAFolder) {
    const fs::path clip = root / "demo.mp4";
    ffmpeg("-f lavfi -i testsrc=size=160x120:rate=30 -t 0.5 -c:v libx264 -pix_fmt yuv420p " + quoted(clip));
    std::vector<ProjectPackage> made(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < made.size(); ++i)
        threads.emplace_back([&, i] { made[i] = createProjectFromVideo(clip, projects(), nullptr); });
    for (auto& t : threads) t.join();
    std::set<fs::path> folders;
    for (const auto& p : made) folders.insert(p.url);
    EXPECT_EQ(folders, (std::set<fs::path>{projects() / "demo.qmproj", projects() / "demo 2.qmproj",
                                           projects() / "demo 3.qmproj", projects() / "demo 4.qmproj"}));
}

TEST_F(ImportTest, TheCoordinatorOpensTheImportOrSaysWhyNot) {
    const fs::path clip = root / "talk.mp4";
    ffmpeg("-f lavfi -i testsrc=size=160x120:rate=30 -t 0.5 -c:v libx264 -pix_fmt yuv420p " + quoted(clip));
    finalizeWithTestSettings();
    AppCoordinator c({panels, scheduler, inputs, *settings, {}, {}, finalizer});
    c.importVideo(clip);
    c.importVideo(root / "missing.mp4");
    scheduler.drainBackground();
    ASSERT_EQ(panels.opened.size(), 1u);
    EXPECT_EQ(panels.opened[0].url, projects() / "talk.qmproj");
    EXPECT_EQ(panels.opened[0].loadProject().name, "talk");
    ASSERT_EQ(panels.alerts.size(), 1u);
    EXPECT_EQ(panels.alerts[0].title, "\u201Cmissing.mp4\u201D couldn't be made into a project");
    EXPECT_NE(panels.alerts[0].text.find("missing.mp4"), std::string::npos) << panels.alerts[0].text;
}

}  // namespace
}  // namespace qm::test
