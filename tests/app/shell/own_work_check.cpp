// The take holds the user's work only, through the real program under a window manager: a
// display take in which the user clicks a real window (another program's) and also pauses,
// resumes and stops on the recording panel and with the pause hot key keeps only the clicks on
// the real window, one zoom and a guide of those steps alone; and the first frames of a
// display take never show the recording panel. The program runs its own launch sequence on
// the main thread; a second thread drives it with xdotool as a person's mouse and keyboard.
// Screenshots go to build/screenshots/own-work-<manager>/.
// Runs under scripts/with-services.sh --x11 --pulse --wm NAME.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/controls/recording_hud.hpp"
#include "app/controls/selection_overlay.hpp"
#include "app/editor/editor_window.hpp"
#include "app/shell/launch.hpp"
#include "core/package/cursor_log.hpp"
#include "core/story/guide_steps.hpp"
#include "editor/editor_document.hpp"
#include "platform/media/video_reader.hpp"
#include "support/program_drive.hpp"
#include "support/screen_check.hpp"

namespace qm {
namespace {

std::filesystem::path home;

using test::centre;
using test::onMain;
using test::pace;
using test::shown;
using test::waitUntil;
using test::xdotool;

RecordingHUDView* shownRecordingPanel() { return test::shownInside<RecordingHUDView>(); }

std::filesystem::path folder() {
    const auto path = test::screenshotFolder() / ("own-work-" + std::string(std::getenv("QM_WM")));
    std::filesystem::create_directories(path);
    return path;
}

void screenshot(const std::string& name) {
    const QImage image = test::screenNow();
    image.save(QString::fromStdString((folder() / (name + ".png")).string()));
}

// Another program's window, white, where the user does the work: started and waited for.
class RealWindow {
public:
    RealWindow(const std::string& title, const QRect& at) {
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string geometry = std::to_string(at.width()) + "x" + std::to_string(at.height()) + "+" +
                                         std::to_string(at.x()) + "+" + std::to_string(at.y());
            ::execlp("xmessage", "xmessage", "-title", title.c_str(), "-bg", "white", "-fg", "white", "-geometry",
                     geometry.c_str(), " ", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ok_ = std::system(("timeout 60 xdotool search --sync --onlyvisible --name '^" + title + "$' >/dev/null").c_str()) == 0;
    }
    ~RealWindow() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    bool ok() const { return ok_; }

private:
    pid_t pid_ = -1;
    bool ok_ = false;
};

// The picker is up in display mode: a click on the overlay starts the take (no countdown).
void startDisplayTake() {
    ASSERT_TRUE(waitUntil([] { return shown<OverlayView>() != nullptr; })) << "no picker";
    pace(800);
    const QPoint middle = onMain([] { return shown<OverlayView>()->geometry().center(); });
    xdotool("mousemove " + test::at(middle) + " click 1");
    ASSERT_TRUE(waitUntil([] { return shownRecordingPanel() != nullptr; }, 90)) << "recording did not begin";
}

std::filesystem::path finishTake() {
    RecordingHUDView* panel = onMain([] { return shownRecordingPanel(); });
    xdotool("mousemove " + test::at(centre(onMain([&] { return static_cast<QWidget*>(panel->button("finish")); }))) +
            " click 1");
    EXPECT_TRUE(waitUntil([] { return shown<EditorWindow>() != nullptr; }, 120)) << "no editor on the take";
    return onMain([] {
        EditorWindow* editor = shown<EditorWindow>();
        return editor ? editor->packagePath() : std::filesystem::path();
    });
}

// A click, a second one a second later, pause and resume on the panel, the pause hot key twice,
// and Finish: the take keeps the two clicks on the real window.
void driveWorkAndControls() {
    const QRect real(120, 100, 520, 360);
    RealWindow window("Real work", real);
    ASSERT_TRUE(window.ok()) << "the real window did not show";
    startDisplayTake();
    pace(1500);
    screenshot("1-recording");
    const QPoint first = real.topLeft() + QPoint(140, 120), second = real.topLeft() + QPoint(300, 220);
    xdotool("mousemove " + test::at(first) + " click 1");
    pace(1000);
    xdotool("mousemove " + test::at(second) + " click 1");
    // Well past the zoom of the real clicks: a control's click that leaked would make its own.
    pace(4000);
    RecordingHUDView* panel = onMain([] { return shownRecordingPanel(); });
    const QPoint pause = centre(onMain([&] { return static_cast<QWidget*>(panel->button("pause")); }));
    xdotool("mousemove " + test::at(pause) + " click 1");
    pace(1500);
    screenshot("2-paused");
    xdotool("mousemove " + test::at(pause) + " click 1");
    pace(1500);
    xdotool("key ctrl+super+p");
    pace(1500);
    xdotool("key ctrl+super+p");
    pace(4000);
    const std::filesystem::path package = finishTake();
    ASSERT_FALSE(package.empty());
    pace(1500);
    screenshot("3-editor");

    const CursorLog log = CursorLog::load(package / "recording" / "cursor.bin");
    ASSERT_EQ(log.clicks.size(), 2u) << "the panel's clicks are in the take";
    const auto near = [](const ClickEvent& click, const QPoint& at) {
        return std::abs(click.x * 1280 - at.x()) < 3 && std::abs(click.y * 800 - at.y()) < 3;
    };
    EXPECT_TRUE(near(log.clicks[0], first)) << log.clicks[0].x << " " << log.clicks[0].y;
    EXPECT_TRUE(near(log.clicks[1], second)) << log.clicks[1].x << " " << log.clicks[1].y;
    // The hot key went to the program: no key of the take is it.
    std::ifstream keys(package / "recording" / "keys.ndjson");
    const std::string keyText((std::istreambuf_iterator<char>(keys)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keyText.find("\"p\""), std::string::npos) << keyText;

    const auto [zooms, steps] = onMain([] {
        EditorDocument& document = shown<EditorWindow>()->document();
        const RecordingAssets& assets = document.assets();
        return std::pair{document.project().zooms,
                         GuideStepBuilder::steps(document.project(), assets.cursorLog().clicks, assets.keyEvents(),
                                                 document.elements())};
    });
    EXPECT_EQ(zooms.size(), 1u) << "a zoom on the program's own controls";
    ASSERT_EQ(steps.size(), 2u) << "a guide step for the program's own controls or hot key";
    for (const GuideStep& step : steps) EXPECT_FALSE(step.shortcut) << step.title;
}

// The panel's place in the first frames of a display take shows what lies beneath it: the
// white window of another program.
void driveFirstFrames() {
    const QRect real(0, 400, 1280, 400);
    RealWindow window("Beneath", real);
    ASSERT_TRUE(window.ok()) << "the real window did not show";
    startDisplayTake();
    const QRect panel = onMain([] { return shownRecordingPanel()->window()->frameGeometry(); });
    pace(1500);
    screenshot("4-panel-shown");
    const std::filesystem::path package = finishTake();
    ASSERT_FALSE(package.empty());
    ASSERT_TRUE(real.contains(panel)) << "the panel is not over the white window";

    VideoReader reader(package / "recording" / "screen.mov");
    ASSERT_EQ(reader.width(), 1280);
    const QRect inside = panel.adjusted(4, 4, -4, -4);
    for (int n = 0; n <= 10; ++n) {
        const auto frame = reader.nextFrame();
        ASSERT_TRUE(frame) << "the take has fewer than 11 frames";
        const PixelBuffer& pixels = *frame->pixels;
        int dark = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) dark += pixels.pixel(x, y)[1] < 128;
        EXPECT_LT(dark, inside.width() * inside.height() / 50) << "frame " << n << " shows the recording panel";
        if (dark >= inside.width() * inside.height() / 50) {
            QImage image(pixels.pixel(0, 0), pixels.width, pixels.height, static_cast<int>(pixels.bytesPerRow),
                         QImage::Format_RGB32);
            image.save(QString::fromStdString((folder() / ("frame-" + std::to_string(n) + "-failed.png")).string()));
        }
    }
}

TEST(OwnWork, ATakeKeepsTheClicksOnARealWindowAndNotThoseOnTheProgramsControls) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-services.sh --x11 --pulse";
    EXPECT_EQ(test::runDrivenProgram(driveWorkAndControls), 0);
}

TEST(OwnWork, TheFirstFramesOfADisplayTakeShowNoRecordingPanel) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-services.sh --x11 --pulse";
    EXPECT_EQ(test::runDrivenProgram(driveFirstFrames), 0);
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A user who has been through the first run: display mode, no countdown, no microphone.
    qm::home = qm::test::freshHome(
        "qm-own-work", R"({"onboardingDone": true, "mode": "display", "countdown": 0, "showPickerAtLaunch": true})");
    const int status = RUN_ALL_TESTS();
    std::filesystem::remove_all(qm::home);
    return status;
}
