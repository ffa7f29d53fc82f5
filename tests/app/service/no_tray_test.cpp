// A desktop without a tray: the program never lingers with nothing of it on screen.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(NoTray, CancellingThePickerWithNothingElseOpenSaysHowToComeBackAndQuits) {
    const char* bin = std::getenv("QM_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const auto home = std::filesystem::temp_directory_path() / ("qm-no-tray-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "config" / "quillmere");
    std::ofstream(home / "config" / "quillmere" / "settings.json") << R"({"onboardingDone": true, "mode": "display"})";
    const std::string h = home.string();
    // Start it, wait for the picker bar, press Escape; the program says how to come back
    // (Return takes its Quit); then wait (generously) for the process to end by itself.
    const std::string script =
        "HOME='" + h + "' XDG_CONFIG_HOME='" + h + "/config' XDG_DATA_HOME='" + h + "/data' XDG_CACHE_HOME='" + h +
        "/cache' XDG_VIDEOS_DIR='" + h + "/videos' QT_QPA_PLATFORM=xcb '" + bin + "/quillmere' >'" + h +
        "/log' 2>&1 & pid=$!; "
        "timeout 60 xdotool search --sync --onlyvisible --classname quillmere >/dev/null || exit 3; sleep 1; "
        "xdotool key Escape; "
        "for i in $(seq 60); do id=$(xdotool search --onlyvisible --name '^Quillmere Is Quitting$' 2>/dev/null | head -1); "
        "[ -n \"$id\" ] && break; sleep 1; done; [ -n \"$id\" ] || exit 5; sleep 1; "
        "xdotool windowfocus --sync $id key Return; "
        "for i in $(seq 600); do kill -0 $pid 2>/dev/null || { wait $pid; exit $?; }; sleep 0.1; done; "
        "kill $pid; exit 4";
    std::ofstream(home / "run.sh") << script;
    const int status = std::system(("bash '" + h + "/run.sh'").c_str());
    std::ifstream log(home / "log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no window appeared, 4: still running after its Quit, 5: quit without a word\n" << text;
    EXPECT_NE(text.find("no tray"), std::string::npos) << text;
    std::filesystem::remove_all(home);
}

}  // namespace
