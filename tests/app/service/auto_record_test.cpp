// The unattended recording mode run as a person would from a terminal: a real display and
// sound server (started for this program), the real capture pipeline, one line out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

namespace {

struct CommandResult {
    int status = -1;
    std::string out;
};

CommandResult run(const std::string& command) {
    CommandResult result;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) result.out += buffer;
        result.status = ::pclose(pipe);
    }
    return result;
}

TEST(AutoRecord, RecordsAnAreaIntoAFinishedPackageAndPrintsOneLine) {
    const char* bin = std::getenv("QM_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const auto home = std::filesystem::temp_directory_path() / ("qm-auto-record-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::string env = "HOME='" + home.string() + "' XDG_CONFIG_HOME='" + (home / "config").string() +
                            "' XDG_DATA_HOME='" + (home / "data").string() + "' XDG_VIDEOS_DIR='" +
                            (home / "videos").string() + "' ";
    const CommandResult r = run(env + "'" + std::string(bin) + "/quillmere' --auto-record 2 --target area 2>/dev/null");

    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(r.out, match, std::regex("^AUTO_RECORD_PROJECT: (/.*/Recording .*\\.qmproj)\n$")))
        << r.out;
    const std::filesystem::path package = match[1].str();
    std::ifstream file(package / "recording" / "manifest.json");
    const auto manifest = nlohmann::json::parse(file);
    EXPECT_EQ(manifest["state"], "finished");
    EXPECT_EQ(manifest["source"]["kind"], "area");
    // The take's length as its clock measured it is the length of the screen track it wrote
    // (give or take a frame at 60 frames a second): nothing recorded was lost at the finish.
    // The take lasts the seconds asked for, counted from its first frame (the timer that ends
    // it may fire a little late on a loaded machine; before, it ran a second longer).
    const double duration = manifest["duration"];
    EXPECT_NEAR(duration, 2.0, 0.15);
    const CommandResult probe =
        run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + (package / "recording" / "screen.mov").string() +
            "'");
    ASSERT_EQ(probe.status, 0) << probe.out;
    EXPECT_NEAR(std::stod(probe.out), duration, 0.05) << probe.out;
    EXPECT_TRUE(std::filesystem::exists(package / "project.json"));
    EXPECT_TRUE(std::filesystem::exists(package / "recording" / "screen.mov"));
    EXPECT_FALSE(std::filesystem::exists(package / ".recording.lock"));
    std::filesystem::remove_all(home);
}

}  // namespace
