// The capture check modes run as a person would from a terminal, on a private display and
// sound server started for this program: a tone played into the microphone, no camera and
// no connected device, and the program's own windows on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

namespace {

namespace fs = std::filesystem;

struct CommandResult {
    int status = -1;
    std::string out;
    std::vector<std::string> lines() const {
        std::vector<std::string> list;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) list.push_back(line);
        return list;
    }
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

// A private home for one run, with `settings` as the stored settings.
struct Home {
    fs::path folder;
    explicit Home(const std::string& name, const std::string& settings = "{}") {
        folder = fs::temp_directory_path() / ("qm-check-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "config" / "quillmere");
        fs::create_directories(folder / "tmp");
        std::ofstream(folder / "config" / "quillmere" / "settings.json") << settings;
    }
    ~Home() { fs::remove_all(folder); }
    std::string quillmere(const std::string& arguments) const {
        const char* bin = std::getenv("QM_BIN_DIR");
        return "HOME='" + folder.string() + "' XDG_CONFIG_HOME='" + (folder / "config").string() + "' TMPDIR='" +
               (folder / "tmp").string() + "' '" + std::string(bin ? bin : ".") + "/quillmere' " + arguments +
               " 2>/dev/null";
    }
    std::string settings() const {
        std::ifstream in(folder / "config" / "quillmere" / "settings.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

int intAfter(const std::string& line, const std::string& key) {
    const auto at = line.find(key);
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + key.size()));
}

double numberAfter(const std::string& line, const std::string& key) {
    const auto at = line.find(key);
    return at == std::string::npos ? -1e9 : std::stod(line.substr(at + key.size()));
}

TEST(CheckModes, MicrophoneCheckHearsATonePlayedIntoTheMicrophone) {
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr);
    const Home toneHome("mic", R"({"micID": "mic_sink.monitor"})");
    const Home quietHome("no-mic", R"({"micID": "mic_sink.monitor"})");
    // The check without the microphone runs alongside.
    auto quiet = std::async(std::launch::async, [&] { return run(quietHome.quillmere("--check-mic --no-mic")); });
    const CommandResult r = run(
        "(sox -q -n -r 48000 -c 1 -t wav - synth 7 sine 440 vol 0.5 2>/dev/null | paplay --device=mic_sink) & "
        "sleep 0.3; " +
        toneHome.quillmere("--check-mic") + "; wait");

    const std::vector<std::string> lines = r.lines();
    ASSERT_EQ(lines.size(), 8u) << r.out;
    EXPECT_EQ(lines[0], "MIC_GAPS holes=0 missing=0.000s " + lines[0].substr(lines[0].find("span="))) << r.out;
    EXPECT_GT(numberAfter(lines[0], "span="), 1.0) << r.out;
    ASSERT_EQ(lines[1].rfind("MIC_SUMMARY buffers=", 0), 0u) << r.out;
    EXPECT_GT(intAfter(lines[1], "buffers="), 50) << r.out;
    EXPECT_GT(numberAfter(lines[1], "audio="), 1.0) << r.out;
    ASSERT_EQ(lines[2].rfind("MIC_WRITER appended=", 0), 0u) << r.out;
    EXPECT_EQ(intAfter(lines[2], "appended="), intAfter(lines[1], "buffers=")) << r.out;
    EXPECT_EQ(intAfter(lines[2], "dropped="), 0) << r.out;
    EXPECT_GT(numberAfter(lines[2], "file="), 1.0) << r.out;
    for (int i = 3; i < 8; ++i) EXPECT_EQ(lines[i].rfind("MIC_BUFFER arrived=", 0), 0u) << r.out;
    // The temporary file is gone.
    EXPECT_TRUE(fs::is_empty(toneHome.folder / "tmp"));

    const CommandResult q = quiet.get();
    const std::vector<std::string> quietLines = q.lines();
    ASSERT_EQ(quietLines.size(), 3u) << q.out;
    EXPECT_EQ(quietLines[0], "MIC_GAPS holes=0 missing=0.000s span=0.000s");
    EXPECT_EQ(quietLines[1], "MIC_SUMMARY buffers=0 audio=0.000s first-arrival=-1.000s last-arrival=-1.000s");
    EXPECT_EQ(quietLines[2].rfind("MIC_WRITER appended=0 dropped=0 file=", 0), 0u) << q.out;
    EXPECT_EQ(q.status, 0);
}

TEST(CheckModes, NothingToCheckPrintsTheNothingLines) {
    const Home home("nothing");
    EXPECT_EQ(run(home.quillmere("--check-mic")).out, "MIC_NONE\n");
    EXPECT_EQ(run(home.quillmere("--check-camera --formats")).out, "CAMERA_DONE\n");
    const CommandResult device = run(home.quillmere("--check-device"));
    EXPECT_EQ(device.out, "DEVICE_NONE\n");
    EXPECT_EQ(device.status, 0);

    // Without a screen to capture, the own-capture check says why in one line and changes no
    // setting.
    const CommandResult own = run("env -u DISPLAY " + home.quillmere("--check-own-capture '" +
                                                                    (home.folder / "out").string() + "'"));
    EXPECT_EQ(own.out.rfind("OWN_ERROR Screen recording needs an X11 session.", 0), 0u) << own.out;
    EXPECT_EQ(std::count(own.out.begin(), own.out.end(), '\n'), 1) << own.out;
    EXPECT_NE(own.status, 0);
    EXPECT_EQ(home.settings(), "{}");
}

// Pixels near `color` in the image.
int pixelsLike(const QImage& image, QColor color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) < 12 && std::abs(c.green() - color.green()) < 12 &&
                std::abs(c.blue() - color.blue()) < 12)
                ++count;
        }
    return count;
}

TEST(CheckModes, OwnCaptureShowsTheEditorOnlyWhenAllowedAndNeverTheControls) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const Home home("own", R"({"showSelfInRecordings": false})");
    const fs::path out = home.folder / "out";
    // On the X display, whatever platform the test run chose for other programs.
    const CommandResult r = run("QT_QPA_PLATFORM=xcb " + home.quillmere("--check-own-capture '" + out.string() + "'"));
    const std::vector<std::string> lines = r.lines();
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(r.status, 0);

    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, std::regex(R"(OWN_WINDOW_TARGET size=(\d+)x(\d+) detail=(\d+\.\d))")))
        << lines[0];
    EXPECT_GE(std::stoi(m[1]), 1040);
    EXPECT_GE(std::stoi(m[2]), 660);
    EXPECT_GT(std::stod(m[3]), 20.0) << "a blank window capture";
    EXPECT_EQ(lines[1], "OWN_PICKER setting=off editorListed=false");
    EXPECT_EQ(lines[2], "OWN_PICKER setting=on editorListed=true");

    const std::regex display(R"(OWN_DISPLAY setting=(off|on) editorDiff=(\d+\.\d) earlyControlDiff=(\d+\.\d) lateControlDiff=(\d+\.\d))");
    ASSERT_TRUE(std::regex_match(lines[3], m, display)) << lines[3];
    EXPECT_EQ(m[1], "off");
    EXPECT_GT(std::stod(m[2]), 20.0) << "the editor showed although the setting was off";
    ASSERT_TRUE(std::regex_match(lines[4], m, display)) << lines[4];
    EXPECT_EQ(m[1], "on");
    EXPECT_LT(std::stod(m[2]), 5.0) << "the editor is missing although the setting was on";
    EXPECT_LT(std::stod(m[3]), 5.0) << "a control panel shown before the capture was set up is in it";
    EXPECT_LT(std::stod(m[4]), 5.0) << "a control panel shown after the capture was set up is in it";

    // The pictures: the editor, with neither probe panel (pink and teal) anywhere.
    const QImage window(QString::fromStdString((out / "own-window.png").string()));
    const QImage onDisplay(QString::fromStdString((out / "own-display-on.png").string()));
    ASSERT_FALSE(window.isNull());
    ASSERT_FALSE(onDisplay.isNull());
    EXPECT_EQ(window.size(), onDisplay.size());
    for (const QImage* image : {&window, &onDisplay}) {
        EXPECT_LT(pixelsLike(*image, QColor(255, 55, 95)), 50);
        EXPECT_LT(pixelsLike(*image, QColor(64, 200, 224)), 50);
    }
    EXPECT_TRUE(fs::is_directory(out / "Own Capture Check.qmproj"));
    EXPECT_TRUE(fs::exists(out / "Own Capture Check.qmproj" / "project.json"));
    // The setting is as it was.
    EXPECT_NE(home.settings().find("\"showSelfInRecordings\": false"), std::string::npos) << home.settings();

    // Kept for a look: build/test-output/app/check-own-capture.
    const fs::path keep = fs::path(QM_TEST_OUTPUT_DIR) / "check-own-capture";
    fs::create_directories(keep);
    for (const char* name : {"own-window.png", "own-display-on.png"})
        fs::copy_file(out / name, keep / name, fs::copy_options::overwrite_existing);
}

}  // namespace
