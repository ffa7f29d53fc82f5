// A take on a disk that fills up, through the real program under a window manager without a
// tray: the projects folder is a small volume of its own (mounted in a private mount namespace,
// so it goes with this process); a display take records a still screen and then noise until the
// volume is full. The take stops and says the disk filled up, its package opens in an editor,
// and closing that editor (with the project kept, or not written) leaves a window that says how
// to come back. Its New Recording makes a second take on the full volume, which stops and says
// so in an alert, and leaves a finished take that opens or one left for recovery; cancelling the
// picker then says how to come back, and Quit ends the program. Screenshots go to build/screenshots/full-disk-<manager>/.
// Runs under scripts/with-services.sh --x11 --pulse --wm NAME, as root (to mount the volume).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <sys/mount.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/controls/recording_hud.hpp"
#include "app/controls/selection_overlay.hpp"
#include "app/editor/editor_window.hpp"
#include "capture/capture_test_support.hpp"
#include "capture/x11_test_client.hpp"
#include "core/package/project_package.hpp"
#include "editor/editor_document.hpp"
#include "editor/preview_engine.hpp"
#include "platform/media/media_probe.hpp"
#include "support/program_drive.hpp"
#include "support/screen_check.hpp"

namespace qm {
namespace {

std::filesystem::path home;
bool volumeMounted = false;

using test::centre;
using test::onMain;
using test::pace;
using test::shown;
using test::waitUntil;
using test::xdotool;

// The sentence of a take the disk stopped, and the shortest take that is kept (seconds).
constexpr const char* diskFullSentence = "The disk filled up, so recording stopped.";
constexpr double shortestKept = 0.5;

std::filesystem::path projectsFolder() { return home / "Quillmere Projects"; }

void screenshot(const std::string& name) {
    const auto folder = test::screenshotFolder() / ("full-disk-" + std::string(std::getenv("QM_WM")));
    std::filesystem::create_directories(folder);
    test::screenNow().save(QString::fromStdString((folder / (name + ".png")).string()));
}

// The visible question with this title, or null. Main thread.
QMessageBox* question(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->windowTitle() == title) return box;
    return nullptr;
}

void press(const QString& title, const QString& button) {
    QWidget* target = onMain([&]() -> QWidget* {
        if (QMessageBox* box = question(title))
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button) return b;
        return nullptr;
    });
    ASSERT_NE(target, nullptr) << button.toStdString() << " of " << title.toStdString();
    xdotool("mousemove " + test::at(centre(target)) + " click 1");
}

// The one package the take made.
std::filesystem::path takePackage() {
    std::filesystem::path found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(projectsFolder(), ec))
        if (entry.path().extension() == ".qmproj") found = entry.path();
    return found;
}

void drive() {
    ASSERT_TRUE(waitUntil([] { return shown<OverlayView>() != nullptr; })) << "no picker";
    pace(800);
    const QPoint middle = onMain([] { return shown<OverlayView>()->geometry().center(); });
    xdotool("mousemove " + test::at(middle) + " click 1");
    ASSERT_TRUE(waitUntil([] { return test::shownInside<RecordingHUDView>() != nullptr; }, 90))
        << "recording did not begin";
    // A still screen until more than the shortest kept take reads back, then noise, which no
    // encoder can squeeze, until the volume is full and the take stops.
    const auto calmUntil = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (testing::readableSeconds(takePackage() / "recording" / "screen.mov") < shortestKept + 0.5 &&
           std::chrono::steady_clock::now() < calmUntil)
        pace(100);
    testing::X11TestClient client;
    const auto noisy = client.window(0, 0, 640, 400, 0x102030u, 0, "Noise");
    pace(1000);
    screenshot("1-recording");
    const auto stopped = [] { return onMain([] { return test::shownInside<RecordingHUDView>() == nullptr; }); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    for (std::uint32_t i = 1; !stopped() && std::chrono::steady_clock::now() < deadline; ++i) {
        client.noise(noisy, 640, 400, i);
        client.sync();
    }
    ASSERT_TRUE(stopped()) << "the take never stopped on the full volume";
    client.destroy(noisy);

    // The package opens in an editor, which says why the take stopped.
    ASSERT_TRUE(waitUntil([] { return shown<EditorWindow>() != nullptr; }, 120)) << "no editor on the take";
    EXPECT_TRUE(waitUntil([] { return shown<EditorWindow>()->preview().framesDrawn() > 0; }, 60))
        << "the preview shows nothing of the take";
    pace(1000);
    screenshot("2-editor");
    const auto [package, notice] = onMain([] {
        EditorWindow* editor = shown<EditorWindow>();
        return std::make_pair(editor->packagePath(), editor->document().notice().value_or(""));
    });
    EXPECT_EQ(notice, diskFullSentence);
    const ProjectPackage written(package);
    const RecordingManifest manifest = written.loadManifest();
    EXPECT_EQ(manifest.state, RecordingManifest::State::finished);
    EXPECT_GE(manifest.duration, shortestKept);
    EXPECT_NEAR(probeMedia(written.recordingURL() / "screen.mov").duration, manifest.duration, 1e-6);
    EXPECT_TRUE(std::filesystem::exists(written.projectURL()));

    // Closed with the project kept. Keeping writes the project on the full volume: when that
    // fails the window asks before it loses anything, and closing without saving is chosen.
    QMetaObject::invokeMethod(qApp, [] { shown<EditorWindow>()->close(); }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([] { return question("Keep Recording?") != nullptr; })) << "no Keep question";
    pace(500);
    press("Keep Recording?", "Keep");
    ASSERT_TRUE(waitUntil([] {
        return question("Close Without Saving?") != nullptr || question("Quillmere Is Quitting") != nullptr;
    })) << "after Keep no window is left";
    if (onMain([] { return question("Close Without Saving?") != nullptr; })) {
        pace(500);
        screenshot("3-not-saved");
        press("Close Without Saving?", "Close Without Saving");
    }
    ASSERT_TRUE(waitUntil([] { return question("Quillmere Is Quitting") != nullptr; }))
        << "the editor closed and the program stayed without a window";
    pace(1000);
    screenshot("4-quitting");
    press("Quillmere Is Quitting", "New Recording");

    // A second take on the volume the first one filled: it stops at once and says why, in a
    // window; what it leaves is either a finished take that opens or one left for recovery.
    ASSERT_TRUE(waitUntil([] { return shown<OverlayView>() != nullptr; })) << "no picker for the second take";
    pace(800);
    const QPoint again = onMain([] { return shown<OverlayView>()->geometry().center(); });
    xdotool("mousemove " + test::at(again) + " click 1");
    ASSERT_TRUE(waitUntil([] { return test::shownInside<RecordingHUDView>() != nullptr || question(diskFullSentence); }, 90))
        << "the second take neither began nor said why";
    if (!onMain([] { return question(diskFullSentence) != nullptr; })) {
        testing::X11TestClient client;
        const auto noisy = client.window(0, 0, 640, 400, 0x102030u, 0, "Noise");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        for (std::uint32_t i = 1; !stopped() && std::chrono::steady_clock::now() < deadline; ++i) {
            client.noise(noisy, 640, 400, i);
            client.sync();
        }
        client.destroy(noisy);
    }
    ASSERT_TRUE(waitUntil([] { return question(diskFullSentence) != nullptr; })) << "the second take stopped without a word";
    pace(500);
    screenshot("5-second-take");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(projectsFolder(), ec)) {
        SCOPED_TRACE(entry.path().filename().string());
        const ProjectPackage left(entry.path());
        RecordingManifest manifest;
        ASSERT_NO_THROW(manifest = left.loadManifest());
        if (manifest.state == RecordingManifest::State::finished) {
            EXPECT_TRUE(std::filesystem::exists(left.projectURL())) << "a finished take without its project";
        }
    }
    EXPECT_EQ(ProjectPackage(package).loadManifest().state, RecordingManifest::State::finished);
    QWidget* ok = onMain([]() -> QWidget* {
        QMessageBox* box = question(diskFullSentence);
        return box ? box->defaultButton() : nullptr;
    });
    ASSERT_NE(ok, nullptr);
    xdotool("mousemove " + test::at(centre(ok)) + " click 1");
    // The picker comes back; cancelling it with nothing else open says how to come back.
    ASSERT_TRUE(waitUntil([] { return shown<OverlayView>() != nullptr; })) << "no picker after the alert";
    pace(800);
    for (int i = 0; i < 2 && !onMain([] { return question("Quillmere Is Quitting") != nullptr; }); ++i) {
        xdotool("key Escape");
        pace(800);
    }
    ASSERT_TRUE(waitUntil([] { return question("Quillmere Is Quitting") != nullptr; }))
        << "the picker closed and the program stayed without a window";
    press("Quillmere Is Quitting", "Quit");
}

TEST(FullDisk, ATakeOnAFullVolumeStopsOpensAndClosingItsEditorLeavesAWayOut) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-services.sh --x11 --pulse";
    if (!volumeMounted) GTEST_SKIP() << "no right to mount a small volume here (CI runs this as root)";
    EXPECT_EQ(test::runDrivenProgram(drive), 0);
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A user who has been through the first run: display mode, no countdown, no microphone.
    qm::home = qm::test::freshHome(
        "qm-full-disk", R"({"onboardingDone": true, "mode": "display", "countdown": 0, "showPickerAtLaunch": true})");
    std::filesystem::create_directories(qm::projectsFolder());
    // Before any thread starts, so every thread of the program sees the volume; it goes when
    // this process ends, however it ends.
    qm::volumeMounted = ::unshare(CLONE_NEWNS) == 0 &&
                        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                        ::mount("tmpfs", qm::projectsFolder().c_str(), "tmpfs", 0, "size=6m") == 0;
    const int status = RUN_ALL_TESTS();
    if (qm::volumeMounted) ::umount2(qm::projectsFolder().c_str(), MNT_DETACH);
    std::filesystem::remove_all(qm::home);
    return status;
}
