// The command-line programs stopped by a signal: SIGTERM, SIGINT and SIGHUP cancel them,
// they remove what they had begun and say so; after SIGKILL, which cannot be caught, the
// next run into the same place removes what the killed one left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "core/package/file_io.hpp"
#include "export/termination_signals.hpp"
#include "support/child_program.hpp"
#include "support/export_test_support.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::catchesTermination;
using testing::Finished;
using testing::momentSeed;
using testing::TempFolder;
using testing::waitFor;
using Program = testing::ChildProgram;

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
    return waitFor([&] {
        for (const auto& staging : stagingFolders(folder)) {
            if (!fs::is_empty(staging)) return true;
        }
        return false;
    });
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

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string lastLine(const std::string& text) {
    const auto lines = linesOf(text);
    return lines.empty() ? std::string() : lines.back();
}

std::string startOf(const fs::path& file, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// A program that writes one output, as the tests below run it.
struct Writer {
    const char* name;
    std::string output;  // its file (or, for a Markdown guide, the destination named)
    std::string result;  // what stands in the folder once it is done
    std::function<std::vector<std::string>(const fs::path& out)> arguments;
    std::function<std::string(const std::string& out)> okLine;  // how a successful run's last line starts
    std::function<std::string(const char* signal)> stoppedLine;
    std::function<bool(const fs::path& result)> complete;  // a finished result, not the earlier one
};

std::vector<Writer> writers() {
    const auto magic = [](const char* start, std::size_t at = 0) {
        return [start = std::string(start), at](const fs::path& file) { return startOf(file, at + start.size()).substr(at) == start; };
    };
    const auto guide = [](const char* format) {
        return [format](const fs::path& out) {
            return std::vector<std::string>{bin + "/qm-guide", slowPackage().string(), format, out.string()};
        };
    };
    const auto guideOk = [](const std::string&) { return std::string("GUIDE_OK "); };
    const auto guideStopped = [](const char* signal) {
        return std::string("GUIDE_ERROR The guide was stopped by ") + signal + "; nothing was written.";
    };
    return {
        {"export", "out.mp4", "out.mp4",
         [](const fs::path& out) {
             return std::vector<std::string>{bin + "/quillmere", "--export", slowPackage().string(), out.string()};
         },
         [](const std::string&) { return std::string("EXPORT_OK "); },
         [](const char* signal) { return std::string("EXPORT_ERROR Export was cancelled by ") + signal + "."; },
         magic("ftyp", 4)},
        {"qm-frame", "out.png", "out.png",
         [](const fs::path& out) {
             return std::vector<std::string>{bin + "/qm-frame", slowPackage().string(), "1.0", out.string(), "1280"};
         },
         [](const std::string& out) { return out + ": "; },
         [](const char* signal) { return std::string("qm-frame: stopped by ") + signal + "; nothing was written."; },
         magic("\x89PNG")},
        {"qm-guide html", "guide.html", "guide.html", guide("html"), guideOk, guideStopped, magic("<!doctype html>")},
        {"qm-guide pdf", "guide.pdf", "guide.pdf", guide("pdf"), guideOk, guideStopped, magic("%PDF")},
        {"qm-guide markdown", "guide.md", "guide", guide("markdown"), guideOk, guideStopped,
         [](const fs::path& folder) { return startOf(folder / "guide.md", 2) == "# "; }},
    };
}

// The earlier output of a writer: a file, or an earlier Markdown guide.
void writeEarlier(const fs::path& result) {
    if (result.extension().empty()) {
        fs::create_directories(result / "images");
        std::ofstream(result / "guide.md") << "previous";
    } else {
        std::ofstream(result) << "previous";
    }
}

bool isEarlier(const fs::path& result) {
    return readWholeFile(result.extension().empty() ? result / "guide.md" : result) == "previous";
}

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

// SIGTERM, SIGINT or SIGHUP at any moment of a writer's run, from the moment it has taken
// charge of them: it ends with its own line, status 1 and the earlier output as it was; or,
// when the signal came after its result was in place, as a finished run. Never of the signal
// itself, never with a temporary left.
TEST(Termination, ASignalAtAnyMomentEndsEveryWriterWithItsLineAndLeavesNothing) {
    QM_REQUIRE_GPU();
    std::mt19937 random(momentSeed());
    const int stopSignals[] = {SIGTERM, SIGINT, SIGHUP};
    int turn = 0;
    for (const Writer& writer : writers()) {
        for (int moment = 0; moment < 3; ++moment) {
            TempFolder folder;
            const fs::path out = folder.path() / writer.output;
            const fs::path result = folder.path() / writer.result;
            writeEarlier(result);
            const int number = stopSignals[turn++ % 3];
            const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 1500)(random));
            SCOPED_TRACE(std::string(writer.name) + ", " + TerminationSignals::name(number) + " " +
                         std::to_string(delay.count()) + " ms in (seed " + std::to_string(momentSeed()) + ")");
            Program program(writer.arguments(out), true);
            ASSERT_TRUE(waitFor([&] { return catchesTermination(program.pid()); })) << "the signals are never caught";
            std::this_thread::sleep_for(delay);  // the moment chosen at random
            program.signal(number);
            const Finished done = program.wait();
            ASSERT_TRUE(WIFEXITED(done.status)) << "ended by signal " << WTERMSIG(done.status) << ": " << done.output;
            const std::string last = lastLine(done.output);
            if (WEXITSTATUS(done.status) == 1) {
                EXPECT_EQ(last, writer.stoppedLine(TerminationSignals::name(number))) << done.output;
                EXPECT_TRUE(isEarlier(result));
            } else {
                EXPECT_EQ(WEXITSTATUS(done.status), 0) << done.output;
                EXPECT_EQ(last.rfind(writer.okLine(out.string()), 0), 0u) << done.output;
                EXPECT_TRUE(writer.complete(result)) << "a result that is not whole";
            }
            EXPECT_EQ(testing::strayFiles(folder.path(), {writer.result}), 0) << "a temporary was left";
        }
    }
}

// A writer killed where nothing can be caught (SIGKILL, a crash, a power cut) leaves its
// temporary beside the output: a full file or a staging folder, no longer locked by anyone.
// The next run of any writer into the same output removes it.
TEST(Termination, TheNextRunRemovesTheTemporariesOfAKilledOne) {
    QM_REQUIRE_GPU();
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        TempFolder folder;
        const std::string prefix = "." + writer.result;
        std::ofstream(folder.path() / (prefix + ".0a1b2c3d.tmp"), std::ios::binary) << std::string(1 << 20, '\x89');
        fs::create_directories(folder.path() / (prefix + ".4e5f6a7b.tmp"));
        std::ofstream(folder.path() / (prefix + ".4e5f6a7b.tmp") / "output") << "half";
        Program program(writer.arguments(folder.path() / writer.output), true);
        const Finished done = program.wait();
        ASSERT_TRUE(WIFEXITED(done.status));
        EXPECT_EQ(WEXITSTATUS(done.status), 0) << done.output;
        EXPECT_EQ(testing::strayFiles(folder.path(), {writer.result}), 0);
        EXPECT_TRUE(writer.complete(folder.path() / writer.result));
    }
}

// A name with a line feed (or any control character) cannot split or forge a result line:
// each program prints it escaped, and its result stays one line.
TEST(Termination, NoNameCanForgeAResultLine) {
    QM_REQUIRE_GPU();
    TempFolder folder;
    const std::string forged = "a\nFORGED_OK passwd in 0.1s\r\x1b[2Kb";  // one file name: no slash
    fs::create_directories(folder.path() / "x");
    const std::string package = slowPackage().string();
    const auto at = [&](const std::string& name) { return (folder.path() / name).string(); };
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* tag;  // the start of the program's own result line
        int status;
    };
    const Case cases[] = {
        {"export into a folder that does not exist",
         {bin + "/quillmere", "--export", package, at("x/a\nEXPORT_OK /etc/passwd in 0.1s\nb.mp4")}, "EXPORT_ERROR ", 1},
        {"export", {bin + "/quillmere", "--export", package, at(forged + ".gif")}, "EXPORT_OK ", 0},
        {"export of a package that is not there", {bin + "/quillmere", "--export", at(forged + ".qmproj"), at("o.mp4")},
         "EXPORT_ERROR ", 1},
        {"qm-frame", {bin + "/qm-frame", package, "0.5", at(forged + ".png"), "320"}, "", 0},
        {"qm-frame of a package that is not there", {bin + "/qm-frame", at(forged + ".qmproj"), "0.5", at("o.png")},
         "qm-frame: ", 1},
        {"qm-guide", {bin + "/qm-guide", package, "html", at(forged + ".html")}, "GUIDE_OK ", 0},
        {"qm-guide of a package that is not there", {bin + "/qm-guide", at(forged + ".qmproj"), "pdf", at("o.pdf")},
         "GUIDE_ERROR ", 1},
        {"qm-sample", {bin + "/qm-sample", at(forged + ".qmproj"), "--duration", "1", "--size", "160x100"}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program(c.arguments, true);
        const Finished done = program.wait();
        ASSERT_TRUE(WIFEXITED(done.status));
        EXPECT_EQ(WEXITSTATUS(done.status), c.status) << done.output;
        int results = 0;
        for (const std::string& line : linesOf(done.output)) {
            EXPECT_NE(line.rfind("EXPORT_OK /etc/passwd", 0), 0u) << done.output;
            EXPECT_NE(line.rfind("FORGED_OK", 0), 0u) << done.output;
            EXPECT_EQ(line.find('\r'), std::string::npos) << done.output;
            EXPECT_EQ(line.find('\x1b'), std::string::npos) << done.output;
            if (line.find("\\nFORGED_OK") != std::string::npos || line.find("a\\nEXPORT_OK") != std::string::npos)
                ++results;
        }
        EXPECT_EQ(results, 1) << "the name is printed once, escaped, on one line:\n" << done.output;
        EXPECT_EQ(lastLine(done.output).rfind(c.tag, 0), 0u) << done.output;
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
        bool needsDisplay = false;  // given a private X display of its own when this run has none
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
            std::vector<std::string> arguments = {"/usr/bin/timeout", "120"};
            if (c.needsDisplay && !std::getenv("DISPLAY")) {
                for (const char* word : {QM_SOURCE_DIR "/scripts/with-services.sh", "--x11", "--wm", "none", "--"})
                    arguments.emplace_back(word);
            }
            arguments.insert(arguments.end(), {"/usr/bin/prlimit", std::string("--as=") + limit});
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            Program program(arguments, true);
            const Finished done = program.wait();
            ASSERT_TRUE(WIFEXITED(done.status)) << "ended by a signal: " << done.output;
            const int status = WEXITSTATUS(done.status);
            EXPECT_NE(status, 124) << "hung: " << done.output;
            EXPECT_TRUE(status == 0 || status == 1) << status << ": " << done.output;
            // Library warnings may come before it; the program's own line is the last. Standard
            // error comes unbuffered and standard output in one piece at the end, so a library's
            // message without its line feed may still stand in front of it.
            std::string last = done.output;
            while (!last.empty() && last.back() == '\n') last.pop_back();
            last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
            const auto endsWithLine = [&](const std::string& tag) {
                if (last.starts_with(tag)) return true;
                const auto at = last.rfind(tag);
                return at != std::string::npos && last.rfind("] ", at) != std::string::npos;
            };
            if (status == 1) {
                EXPECT_TRUE(endsWithLine(c.failure)) << done.output;
            } else if (*c.success != '\0') {
                EXPECT_TRUE(endsWithLine(c.success)) << done.output;
            }
            const auto left = stagingFolders(folder.path());
            EXPECT_TRUE(left.empty()) << (left.empty() ? fs::path() : left.front()) << " was left: " << done.output;
        }
    }
}

}  // namespace
}  // namespace qm
