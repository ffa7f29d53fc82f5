// qm-frame and qm-guide as a user runs them: the targets they refuse, what they leave at
// their target when they cannot write, and that no file of a damaged package makes them wait.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "core/package/file_io.hpp"
#include "core/package/project_package.hpp"
#include "generated/sample_project.hpp"
#include "support/export_test_support.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Three seconds: long enough for a click, so its guide has a step.
fs::path smallPackage(const fs::path& folder) {
    DemoProjectOptions options;
    options.duration = 3.0;
    options.width = 320;
    options.height = 200;
    options.fps = 10;
    return DemoProjectFactory::create(folder / "small.qmproj", options).url;
}

// The exit status of a shell command line.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string frameCommand(const fs::path& package, const fs::path& out) {
    return std::string(QM_BIN_DIR) + "/qm-frame '" + package.string() + "' 0.5 '" + out.string() + "' 320 2>/dev/null";
}

TEST(FrameTool, AFailedWriteKeepsThePreviousPicture) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = smallPackage(folder.path());
    const auto out = folder.path() / "frame.png";
    std::ofstream(out) << "previous";
    // A file size limit of 1 KiB stands in for a full disk.
    EXPECT_NE(run("sh -c 'trap \"\" XFSZ; ulimit -f 2; exec " + frameCommand(package, out) + "'"), 0);
    EXPECT_EQ(readWholeFile(out), "previous");
    EXPECT_EQ(testing::strayFiles(folder.path(), {"small.qmproj", "frame.png"}), 0);

    EXPECT_EQ(run(frameCommand(package, out) + " >/dev/null"), 0);
    EXPECT_EQ(readWholeFile(out).substr(0, 4), "\x89PNG");
}

TEST(FrameTool, NoPackageFileMakesItWait) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = smallPackage(folder.path());
    const ProjectPackage p(package);
    const fs::path files[] = {p.projectURL(), p.manifestURL(), p.cursorLogURL(), p.keyLogURL(), p.flagsURL(),
                              p.elementsURL(), p.cursorCatalogURL(), p.recordingURL() / "screen.mov",
                              p.recordingURL() / "camera.mov"};
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto kept = file.string() + ".kept";
        const bool existed = fs::exists(file);
        if (existed) fs::rename(file, kept);
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        // timeout says 124 when it had to stop the program.
        EXPECT_NE(run("timeout 20 " + frameCommand(package, folder.path() / "frame.png") + " >/dev/null"), 124);
        fs::remove(file);
        if (existed) fs::rename(kept, file);
    }
}

// A project and manifest that both claim a recording of a million seconds over one second
// of media: the frame is drawn at once, not after the motion of a million seconds.
TEST(FrameTool, AClaimedLengthBeyondTheMediaMakesNoWork) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto package = smallPackage(folder.path());
    const ProjectPackage p(package);
    RecordingManifest manifest = p.loadManifest();
    manifest.duration = 1e6;
    p.saveManifest(manifest);
    Project project = p.loadProject();
    project.sourceDuration = 1e6;
    project.clips.back().sourceEnd = 1e6;
    p.saveProject(project);
    EXPECT_EQ(run("timeout 60 " + frameCommand(package, folder.path() / "frame.png") + " >/dev/null"), 0);
}

// Every file of a folder with its bytes.
std::map<fs::path, std::string> snapshot(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path()] = entry.is_regular_file() ? readWholeFile(entry.path(), 1u << 30) : std::string("<folder>");
    return files;
}

std::string shellWord(const fs::path& path) { return "'" + path.string() + "'"; }

// A target inside the package, the package itself or no target at all: refused before any
// work, every file of the package left byte for byte, nothing written elsewhere.
TEST(OutputTools, TargetsInsideThePackageOrMissingAreRefused) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const fs::path package = smallPackage(folder.path());
    const ProjectPackage p(package);
    const auto before = snapshot(package);
    const std::string frame = std::string(QM_BIN_DIR) + "/qm-frame " + shellWord(package) + " 0.5 ";
    const std::string guide = std::string(QM_BIN_DIR) + "/qm-guide " + shellWord(package);
    fs::create_directories(folder.path() / "cwd");
    fs::create_symlink(package / "recording", folder.path() / "recording-link");
    const std::string commands[] = {
        frame + shellWord(p.recordingURL() / "screen.mov") + " 320",
        frame + shellWord(p.projectURL()) + " 320",
        frame + shellWord(folder.path() / "recording-link" / "screen.mov") + " 320",
        guide + " html " + shellWord(p.projectURL()),
        guide + " pdf " + shellWord(p.recordingURL() / "screen.mov"),
        guide + " pdf " + shellWord(p.manifestURL()),
        guide + " markdown " + shellWord(package / "project.md"),
        guide + " markdown " + shellWord(p.recordingURL() / "screen.mov"),
        guide + " markdown " + shellWord(package.string() + ".md"),
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        EXPECT_EQ(run(command + " >/dev/null 2>&1"), 1);
    }
    // No target at all is a command line that cannot be used.
    for (const std::string& command : {frame + "'' 320", "cd " + shellWord(folder.path() / "cwd") + " && " + guide +
                                                              " markdown ''", guide + " html ''"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(run(command + " >/dev/null 2>&1"), 2);
    }
    EXPECT_EQ(snapshot(package), before);
    EXPECT_TRUE(fs::is_empty(folder.path() / "cwd"));
}

// Links planted where an older writer put its temporaries are never written through; a name
// as long as a file name may be still makes every format.
TEST(OutputTools, PlantedLinksAndLongNames) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const fs::path package = smallPackage(folder.path());
    std::ofstream(folder.path() / "victim.txt") << "precious";
    for (const char* name : {".guide.pdf.partial", ".guide.html.partial", ".frame.png.partial"})
        fs::create_symlink(folder.path() / "victim.txt", folder.path() / name);
    const std::string guide = std::string(QM_BIN_DIR) + "/qm-guide " + shellWord(package);
    EXPECT_EQ(run(guide + " pdf " + shellWord(folder.path() / "guide.pdf") + " >/dev/null"), 0);
    EXPECT_EQ(run(guide + " html " + shellWord(folder.path() / "guide.html") + " >/dev/null"), 0);
    EXPECT_EQ(run(frameCommand(package, folder.path() / "frame.png") + " >/dev/null"), 0);
    EXPECT_EQ(readWholeFile(folder.path() / "victim.txt"), "precious");
    for (const char* name : {"guide.pdf", "guide.html", "frame.png"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.path() / name))) << name;
    }
    const std::string longName(251, 'G');
    for (const char* format : {"pdf", "html", "markdown"}) {
        SCOPED_TRACE(format);
        const std::string extension = std::string(format) == "markdown" ? "md" : format;
        const fs::path target = folder.path() / (longName.substr(0, 255 - 1 - extension.size()) + "." + extension);
        EXPECT_EQ(run(guide + " " + format + " " + shellWord(target) + " >/dev/null"), 0);
    }
}

// A Markdown guide that fails halfway (the disk full) leaves the earlier guide as it was.
TEST(OutputTools, AFailedMarkdownGuideKeepsTheEarlierOne) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    DemoProjectOptions options;
    options.duration = 3.0;  // long enough for a click, so the guide has a step and a picture
    const fs::path package = DemoProjectFactory::create(folder.path() / "clicks.qmproj", options).url;
    const std::string guide = std::string(QM_BIN_DIR) + "/qm-guide " + shellWord(package) + " markdown " +
                              shellWord(folder.path() / "g.md") + " >/dev/null";
    ASSERT_EQ(run(guide), 0);
    const auto before = snapshot(folder.path() / "g");
    ASSERT_TRUE(fs::exists(folder.path() / "g" / "images" / "step-01.png"));
    EXPECT_NE(run("sh -c 'trap \"\" XFSZ; ulimit -f 1; exec " + guide + "'"), 0);
    EXPECT_EQ(snapshot(folder.path() / "g"), before);
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

}  // namespace
}  // namespace qm
