// The program ended by a signal as a desktop ends it (logging out sends SIGTERM, a closed
// terminal SIGHUP, Ctrl+C SIGINT): it does what Quit does, without a question. A take is
// finished and kept, every open document is saved, and the program ends with status 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/child_program.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::catchesTermination;
using testing::ChildProgram;
using testing::Finished;
using testing::momentSeed;
using testing::waitFor;

const int stopSignals[] = {SIGTERM, SIGINT, SIGHUP};

const std::string& bin() {
    static const std::string folder = [] {
        const char* b = std::getenv("QM_BIN_DIR");
        return std::string(b ? b : "");
    }();
    return folder;
}

// A private home for one run of the program, with the settings of a user past the first run.
class Home {
public:
    explicit Home(const std::string& name)
        : root_(fs::temp_directory_path() / ("qm-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(root_ / "config" / "quillmere");
        std::ofstream(root_ / "config" / "quillmere" / "settings.json") << R"({"onboardingDone": true})";
    }
    ~Home() { fs::remove_all(root_); }
    const fs::path& root() const { return root_; }
    fs::path projects() const { return root_ / "videos" / "Quillmere Projects"; }
    std::vector<std::string> environment() const {
        const std::string h = root_.string();
        return {"HOME=" + h, "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_HOME=" + h + "/data",
                "XDG_CACHE_HOME=" + h + "/cache", "XDG_STATE_HOME=" + h + "/state", "XDG_VIDEOS_DIR=" + h + "/videos",
                "QT_QPA_PLATFORM=xcb"};
    }

private:
    fs::path root_;
};

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The packages in the projects folder, and whether one of them is being recorded now.
std::vector<fs::path> packagesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".qmproj") found.push_back(entry.path());
    return found;
}

bool recording(const fs::path& folder) {
    for (const auto& package : packagesIn(folder)) {
        std::error_code error;
        if (fs::exists(package / ".recording.lock", error) && fs::file_size(package / "recording" / "screen.mov", error) > 0)
            return true;
    }
    return false;
}

// No hidden temporaries of a killed or unfinished write anywhere in a package.
int temporariesIn(const fs::path& package) {
    int n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(package)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.' && name.ends_with(".tmp")) ++n;
    }
    return n;
}

// SIGTERM, SIGINT or SIGHUP at a random moment of an unattended take, once it records and is
// long enough to keep (half a second; a shorter one goes to the Trash, as any take does): the
// take is finished and kept (its project written, its lock gone) and the run ends with status 0
// and its one line, as when its time is up.
TEST(TerminationService, ASignalDuringATakeFinishesAndKeepsIt) {
    ASSERT_FALSE(bin().empty());
    std::mt19937 random(momentSeed());
    for (int run = 0; run < 3; ++run) {
        const int number = stopSignals[run];
        // The take's clock runs from before its first frame: 600 ms after that frame it holds more
        // than the half second a take must have to be kept.
        const auto delay = std::chrono::milliseconds(600 + std::uniform_int_distribution<int>(0, 1500)(random));
        SCOPED_TRACE("signal " + std::to_string(number) + " " + std::to_string(delay.count()) +
                     " ms into the take (seed " + std::to_string(momentSeed()) + ")");
        Home home("take-signal");
        ChildProgram program({bin() + "/quillmere", "--auto-record", "10", "--target", "area"}, false, home.environment());
        ASSERT_TRUE(waitFor([&] { return recording(home.projects()); })) << "the take never began";
        std::this_thread::sleep_for(delay);  // the moment chosen at random
        program.signal(number);
        const Finished done = program.wait();
        ASSERT_TRUE(WIFEXITED(done.status)) << "ended by signal " << WTERMSIG(done.status);
        EXPECT_EQ(WEXITSTATUS(done.status), 0) << done.output;
        std::smatch match;
        ASSERT_TRUE(std::regex_match(done.output, match, std::regex("^AUTO_RECORD_PROJECT: (/.*\\.qmproj)\n$")))
            << done.output;
        const fs::path package = match[1].str();
        EXPECT_TRUE(fs::exists(package / "project.json"));
        EXPECT_FALSE(fs::exists(package / ".recording.lock"));
        const auto manifest = nlohmann::json::parse(read(package / "recording" / "manifest.json"));
        EXPECT_EQ(manifest["state"], "finished");
        EXPECT_GT(manifest["duration"].get<double>(), 0);
        EXPECT_EQ(temporariesIn(package), 0);
    }
}

// A signal at any moment of an unattended run, from its very start: a take that had begun is
// kept as above; one that had not is not begun, and the run says so with status 1. Either way
// nothing is left half made.
TEST(TerminationService, ASignalAtAnyMomentOfAnUnattendedRunLeavesNothingHalfMade) {
    ASSERT_FALSE(bin().empty());
    std::mt19937 random(momentSeed() + 1);
    for (int run = 0; run < 3; ++run) {
        const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 2500)(random));
        SCOPED_TRACE(std::to_string(delay.count()) + " ms into the run (seed " + std::to_string(momentSeed() + 1) + ")");
        Home home("run-signal");
        ChildProgram program({bin() + "/quillmere", "--auto-record", "10", "--target", "area"}, false, home.environment());
        ASSERT_TRUE(waitFor([&] { return catchesTermination(program.pid()); }));
        std::this_thread::sleep_for(delay);  // the moment chosen at random
        program.signal(SIGTERM);
        const Finished done = program.wait();
        ASSERT_TRUE(WIFEXITED(done.status)) << "ended by signal " << WTERMSIG(done.status);
        const auto packages = packagesIn(home.projects());
        if (WEXITSTATUS(done.status) == 0) {
            ASSERT_EQ(packages.size(), 1u) << done.output;
            EXPECT_EQ(done.output, "AUTO_RECORD_PROJECT: " + packages[0].string() + "\n");
            EXPECT_TRUE(fs::exists(packages[0] / "project.json"));
            EXPECT_FALSE(fs::exists(packages[0] / ".recording.lock"));
        } else {
            EXPECT_EQ(WEXITSTATUS(done.status), 1) << done.output;
            EXPECT_TRUE(done.output == "AUTO_RECORD_PROJECT: none\n" || done.output.rfind("AUTO_RECORD_ERROR: ", 0) == 0)
                << done.output;
            EXPECT_TRUE(packages.empty()) << "a package was left: " << packages[0];
        }
    }
}

// An edit, then a signal a moment later (long before the autosave would write it): the edit
// is in the saved project, and the program ends with status 0 without asking anything.
TEST(TerminationService, AnEditJustBeforeASignalIsSaved) {
    ASSERT_FALSE(bin().empty());
    std::mt19937 random(momentSeed() + 2);
    for (int run = 0; run < 3; ++run) {
        const int number = stopSignals[run];
        const auto delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(random));
        SCOPED_TRACE("signal " + std::to_string(number) + " " + std::to_string(delay.count()) +
                     " ms after the edit (seed " + std::to_string(momentSeed() + 2) + ")");
        Home home("edit-signal");
        const fs::path package = home.root() / "Talk.qmproj";
        ChildProgram sample({bin() + "/qm-sample", package.string(), "--duration", "4", "--size", "640x400"});
        ASSERT_EQ(sample.wait().status, 0);
        const std::string before = read(package / "project.json");
        ASSERT_EQ(before.find("Plan the week on the roadmap board"), std::string::npos);
        // The window opens with one edit made (the seeded features) before it is shown.
        ChildProgram program({bin() + "/quillmere", "--open", package.string(), "--seed-features"}, true,
                             home.environment());
        ChildProgram shown({"/usr/bin/timeout", "60", "/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--classname",
                            "quillmere"});
        ASSERT_EQ(shown.wait().status, 0) << "no window appeared";
        std::this_thread::sleep_for(delay);  // the moment chosen at random
        program.signal(number);
        const Finished done = program.wait();
        ASSERT_TRUE(WIFEXITED(done.status)) << "ended by signal " << WTERMSIG(done.status) << ": " << done.output;
        EXPECT_EQ(WEXITSTATUS(done.status), 0) << done.output;
        const std::string saved = read(package / "project.json");
        EXPECT_NE(saved.find("Plan the week on the roadmap board"), std::string::npos) << "the edit was lost";
        EXPECT_NO_THROW(nlohmann::json::parse(saved)) << "project.json is not whole";
        EXPECT_EQ(temporariesIn(package), 0);
    }
}

// The takes' lines name a folder the user chose: a line feed or another control character in
// it is printed escaped, so each result stays one line.
TEST(TerminationService, ATakesLineIsOneLineWhateverItsFolderIsCalled) {
    ASSERT_FALSE(bin().empty());
    const std::string forged = "takes\nFORGED_OK /etc/passwd\r\x1b[2K";
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(const Home&)> arguments;
        std::function<std::vector<std::string>(const Home&)> environment;
        const char* tag;
    };
    const Case cases[] = {
        {"qm-record",
         [&](const Home& home) {
             fs::create_directories(home.root() / forged);
             return std::vector<std::string>{bin() + "/qm-record", "--area", "0,0,320,200", "--seconds", "1",
                                             (home.root() / forged).string()};
         },
         [](const Home& home) { return home.environment(); }, ""},
        {"--auto-record",
         [](const Home&) {
             return std::vector<std::string>{bin() + "/quillmere", "--auto-record", "1", "--target", "area"};
         },
         [&](const Home& home) {
             auto environment = home.environment();
             for (auto& variable : environment)
                 if (variable.rfind("XDG_VIDEOS_DIR=", 0) == 0) variable = "XDG_VIDEOS_DIR=" + (home.root() / forged).string();
             return environment;
         },
         "AUTO_RECORD_PROJECT: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home("forged-folder");
        ChildProgram program(c.arguments(home), false, c.environment(home));
        const Finished done = program.wait();
        ASSERT_TRUE(WIFEXITED(done.status));
        EXPECT_EQ(WEXITSTATUS(done.status), 0) << done.output;
        EXPECT_EQ(std::count(done.output.begin(), done.output.end(), '\n'), 1) << done.output;
        EXPECT_EQ(done.output.rfind(std::string(c.tag) + (home.root() / "takes").string() + "\\nFORGED_OK /etc/passwd\\r\\x1b[2K", 0),
                  0u)
            << done.output;
    }
}

}  // namespace
}  // namespace qm
