// qm-frame as a user runs it: what it leaves at its target when it cannot write, and that
// no file of a damaged package makes it wait.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/package/file_io.hpp"
#include "core/package/project_package.hpp"
#include "generated/sample_project.hpp"
#include "support/export_test_support.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

fs::path smallPackage(const fs::path& folder) {
    DemoProjectOptions options;
    options.duration = 1.0;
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

}  // namespace
}  // namespace qm
