// The command-line programs stopped by a signal: SIGTERM, SIGINT and SIGHUP cancel them,
// they remove what they had begun and say so; after SIGKILL, which cannot be caught, the
// next run into the same place removes what the killed one left.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/package/file_io.hpp"
#include "support/export_test_support.hpp"

extern char** environ;

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

struct Finished {
    int status = 0;
    std::string output;
};

class Program {
public:
    // Standard output (and standard error too when `withErrors`) is collected by wait().
    explicit Program(std::vector<std::string> arguments, bool withErrors = false) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (withErrors) posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (auto& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
    }
    void signal(int number) const { ::kill(pid_, number); }
    Finished wait() {
        Finished done;
        char buffer[256];
        for (ssize_t n; (n = ::read(out_, buffer, sizeof buffer)) > 0;) done.output.append(buffer, static_cast<std::size_t>(n));
        ::waitpid(pid_, &done.status, 0);
        pid_ = -1;
        return done;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// The hidden staging folders in a folder.
std::vector<fs::path> stagingFolders(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (name.front() == '.' && name.ends_with(".tmp") && entry.is_directory()) found.push_back(entry.path());
    }
    return found;
}

// Waits (up to a minute) until something is being written in a staging folder.
bool waitForStaging(const fs::path& folder) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until) {
        for (const auto& staging : stagingFolders(folder)) {
            if (!fs::is_empty(staging)) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A package whose export takes a few seconds, long enough to be interrupted.
const fs::path& slowPackage() {
    static TempFolder folder;
    static const fs::path path = [] {
        const auto p = folder.path() / "slow.qmproj";
        DemoProjectOptions options;
        options.duration = 4.0;
        options.width = 640;
        options.height = 400;
        const ProjectPackage package = DemoProjectFactory::create(p, options);
        Project project = package.loadProject();
        project.exportDefaults.resolution = ExportResolution::source;
        project.exportDefaults.fps = 30;
        package.saveProject(project);
        return p;
    }();
    return path;
}

const std::string bin = QM_BIN_DIR;

TEST(Termination, ASignalCancelsTheExportAndLeavesNothing) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    std::ofstream(folder.path() / "out.mp4") << "previous";
    struct Case {
        const char* file;
        int number;
        const char* signal;
    };
    for (const auto& [name, number, signal] :
         {Case{"out.mp4", SIGTERM, "SIGTERM"}, Case{"out.gif", SIGINT, "SIGINT"}, Case{"out.mp4", SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(std::string(name) + " " + signal);
        Program exporting({bin + "/quillmere", "--export", slowPackage().string(), (folder.path() / name).string()});
        ASSERT_TRUE(waitForStaging(folder.path()));
        exporting.signal(number);
        const Finished done = exporting.wait();
        ASSERT_TRUE(WIFEXITED(done.status)) << "ended by a signal";
        EXPECT_NE(WEXITSTATUS(done.status), 0);
        EXPECT_EQ(done.output, std::string("EXPORT_ERROR Export was cancelled by ") + signal + ".\n");
        EXPECT_EQ(testing::strayFiles(folder.path(), {"out.mp4"}), 0);
        EXPECT_EQ(readWholeFile(folder.path() / "out.mp4"), "previous");
    }
}

TEST(Termination, AfterAKillTheNextExportRemovesTheLeftovers) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto out = folder.path() / "out.mp4";
    {
        Program exporting({bin + "/quillmere", "--export", slowPackage().string(), out.string()});
        ASSERT_TRUE(waitForStaging(folder.path()));
        exporting.signal(SIGKILL);
        exporting.wait();
    }
    ASSERT_EQ(stagingFolders(folder.path()).size(), 1u);
    // A live export elsewhere into the same folder keeps its own.
    Program other({bin + "/quillmere", "--export", slowPackage().string(), (folder.path() / "other.mp4").string()});
    Program again({bin + "/quillmere", "--export", slowPackage().string(), out.string()});
    const Finished done = again.wait();
    EXPECT_EQ(done.output.rfind("EXPORT_OK ", 0), 0u) << done.output;
    EXPECT_TRUE(other.wait().output.starts_with("EXPORT_OK "));
    EXPECT_EQ(testing::strayFiles(folder.path(), {"out.mp4", "other.mp4"}), 0);
}

TEST(Termination, TheSampleMakerRemovesItsStagingFolder) {
    TempFolder folder;
    const auto target = folder.path() / "made.qmproj";
    auto make = [&] {
        return Program({bin + "/qm-sample", target.string(), "--duration", "20", "--size", "640x400"});
    };
    {
        Program making = make();
        ASSERT_TRUE(waitForStaging(folder.path()));
        making.signal(SIGTERM);
        const Finished done = making.wait();
        ASSERT_TRUE(WIFEXITED(done.status));
        EXPECT_NE(WEXITSTATUS(done.status), 0);
        EXPECT_EQ(testing::strayFiles(folder.path(), {}), 0);
    }
    {
        Program making = make();
        ASSERT_TRUE(waitForStaging(folder.path()));
        making.signal(SIGKILL);
        making.wait();
        EXPECT_EQ(stagingFolders(folder.path()).size(), 1u);
    }
    Program quick({bin + "/qm-sample", target.string(), "--duration", "1", "--size", "320x200"});
    EXPECT_EQ(WEXITSTATUS(quick.wait().status), 0);
    EXPECT_EQ(testing::strayFiles(folder.path(), {"made.qmproj"}), 0);
}

// Under an address-space limit, threads (of this program, of Qt, of the codecs, of the GPU
// driver) or memory run out somewhere. Whatever runs out, the export ends with one line
// that says what happened and leaves nothing behind; it never hangs.
TEST(Termination, RunningOutOfMemoryOrThreadsEndsTheExportCleanly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit here allows";
#endif
    QM_REQUIRE_GPU();
    TempFolder folder;
    const auto out = folder.path() / "out.mp4";
    for (const char* limit : {"3500000000", "3000000000", "2500000000", "1500000000"}) {
        SCOPED_TRACE(limit);
        Program exporting({"/usr/bin/timeout", "60", "/usr/bin/prlimit", std::string("--as=") + limit, bin + "/quillmere",
                           "--export", slowPackage().string(), out.string()});
        const Finished done = exporting.wait();
        // timeout passes on the program's status; it says 124 when it had to stop it. A
        // crash inside the software GPU is a crash, but it too leaves one line and no file.
        const int status = WIFEXITED(done.status) ? WEXITSTATUS(done.status) : 128 + WTERMSIG(done.status);
        EXPECT_NE(status, 124) << "the export hung";
        const bool ok = done.output.starts_with("EXPORT_OK ");
        EXPECT_TRUE(ok || done.output.starts_with("EXPORT_ERROR ")) << done.output;
        EXPECT_EQ(std::count(done.output.begin(), done.output.end(), '\n'), 1) << done.output;
        EXPECT_EQ(status == 0, ok);
        if (!ok) {
            EXPECT_EQ(testing::strayFiles(folder.path(), {}), 0);
        }
        std::error_code ignored;
        fs::remove(out, ignored);
    }
}

// The other programs under the same limits: each ends by itself with its error line and
// status 1 (or succeeds), never waits for a thread that could not start and never dies of a
// signal. Standard error comes along, where the frame tool and the recorder write theirs.
TEST(Termination, RunningOutOfMemoryEndsEveryProgramWithItsErrorLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit here allows";
#endif
    QM_REQUIRE_GPU();
    TempFolder folder;
    const std::string package = slowPackage().string();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* success;  // how a successful run's output starts
        const char* failure;  // ... and a failed one's
        bool needsDisplay = false;
    };
    const auto out = [&](const char* name) { return (folder.path() / name).string(); };
    const Case cases[] = {
        {"qm-frame", {bin + "/qm-frame", package, "1.0", out("frame.png"), "1280"}, "", "qm-frame: "},
        {"qm-guide pdf", {bin + "/qm-guide", package, "pdf", out("guide.pdf")}, "GUIDE_OK ", "GUIDE_ERROR "},
        {"qm-guide markdown", {bin + "/qm-guide", package, "markdown", out("guide.md")}, "GUIDE_OK ", "GUIDE_ERROR "},
        {"export", {bin + "/quillmere", "--export", package, out("out.mp4")}, "EXPORT_OK ", "EXPORT_ERROR "},
        {"qm-record", {bin + "/qm-record", "--area", "0,0,320,200", "--seconds", "2", out("takes")}, "", "qm-record: ",
         true},
    };
    fs::create_directories(folder.path() / "takes");
    for (const char* limit : {"858993459", "1288490188", "1717986918"}) {  // 0.8, 1.2 and 1.6 GB
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " under " + limit);
            if (c.needsDisplay && !std::getenv("DISPLAY")) continue;
            std::vector<std::string> arguments = {"/usr/bin/timeout", "120", "/usr/bin/prlimit",
                                                  std::string("--as=") + limit};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            Program program(arguments, true);
            const Finished done = program.wait();
            ASSERT_TRUE(WIFEXITED(done.status)) << "ended by a signal: " << done.output;
            const int status = WEXITSTATUS(done.status);
            EXPECT_NE(status, 124) << "hung: " << done.output;
            EXPECT_TRUE(status == 0 || status == 1) << status << ": " << done.output;
            // Library warnings may come before it; the program's own line is the last.
            std::string last = done.output;
            while (!last.empty() && last.back() == '\n') last.pop_back();
            last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
            if (status == 1) {
                EXPECT_TRUE(last.starts_with(c.failure)) << done.output;
            } else if (*c.success != '\0') {
                EXPECT_TRUE(last.starts_with(c.success)) << done.output;
            }
            EXPECT_TRUE(stagingFolders(folder.path()).empty());
        }
    }
}

}  // namespace
}  // namespace qm
