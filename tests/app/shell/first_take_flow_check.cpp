// A new user's first take, end to end, through the real program under a window manager: the
// first-run window, the picker bar above the selection overlay, Area, a dragged rectangle, the
// microphone chosen from its menu, Record, the recording panel's Finish, and the editor on the
// new take. The program runs its own launch sequence on the main thread; this test drives it
// from a second thread with xdotool as a person's mouse, reading where the controls are from
// the program's widgets. A screenshot per step goes to build/screenshots/flow-<manager>/.
// Runs under scripts/with-services.sh --x11 --pulse --wm NAME.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QScreen>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/controls/picker_bar.hpp"
#include "app/controls/recording_hud.hpp"
#include "app/controls/selection_overlay.hpp"
#include "app/editor/editor_window.hpp"
#include "app/settings/onboarding_window.hpp"
#include "app/shell/launch.hpp"
#include "support/program_drive.hpp"
#include "support/screen_check.hpp"

namespace qm {
namespace {

std::filesystem::path home;

using test::centre;
using test::click;
using test::onMain;
using test::shown;
using test::waitUntil;

void settle(int ms = 600) { test::pace(ms); }

RecordingHUDView* shownRecordingPanel() { return test::shownInside<RecordingHUDView>(); }

QImage step(int number, const std::string& name) {
    const std::filesystem::path folder = test::screenshotFolder() / ("flow-" + std::string(std::getenv("QM_WM")));
    std::filesystem::create_directories(folder);
    const QImage image = test::screenNow();
    const std::string file = (number < 10 ? "0" : "") + std::to_string(number) + "-" + name + ".png";
    image.save(QString::fromStdString((folder / file).string()));
    return image;
}

// Looks (for up to ten seconds: a window manager on busy cores restacks late) until the screen
// shows `seen`. When it never does, the last look stays beside the steps as "-failed" (later
// runs that pass leave it there) and the window stack is printed.
bool stepShows(int number, const std::string& name, const std::function<bool(const QImage&)>& seen) {
    QImage last;
    for (int tries = 0; tries < 20; ++tries, settle(500))
        if (seen(last = step(number, name))) return true;
    const std::filesystem::path folder = test::screenshotFolder() / ("flow-" + std::string(std::getenv("QM_WM")));
    last.save(QString::fromStdString(
        (folder / ((number < 10 ? "0" : "") + std::to_string(number) + "-" + name + "-failed.png")).string()));
    test::printWindowStack();
    return false;
}

bool isRecordRed(const QColor& c) { return c.red() > 200 && c.green() < 130 && c.blue() < 130; }

// The steps, on the driving thread. Any failure ends the program so the test can report.
void driveFirstTake() {
    // 1. The first run shows the checklist; Continue.
    ASSERT_TRUE(waitUntil([] { return shown<OnboardingWindow>() != nullptr; })) << "no first-run window";
    settle(1000);
    step(1, "first-run");
    QAbstractButton* next = onMain([] {
        for (QAbstractButton* b : shown<OnboardingWindow>()->findChildren<QAbstractButton*>())
            if (b->text() == "Continue") return b;
        return static_cast<QAbstractButton*>(nullptr);
    });
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(waitUntil([&] { return next->isEnabled(); }));
    click(centre(next));

    // 2. The picker bar shows above the overlay: its red Record button is on screen.
    ASSERT_TRUE(waitUntil([] { return shown<PickerBar>() && shown<OverlayView>(); })) << "no picker";
    PickerBar* bar = onMain([] { return shown<PickerBar>(); });
    // The bar fits its content anew with each mode, so its Record button is looked up each time.
    // Its left end is plain red (the middle holds the white title).
    const auto record = [&] {
        return onMain([&] {
            const QWidget* button = bar->buttonFor("record");
            return button->mapToGlobal(QPoint(8, button->height() / 2));
        });
    };
    settle(1000);
    EXPECT_TRUE(stepShows(2, "picker-over-overlay", [&](const QImage& shot) { return isRecordRed(shot.pixelColor(record())); }))
        << "the picker bar is hidden under the overlay";

    // 3. Area: a new overlay, and the bar still above it.
    click(centre(onMain([&] { return static_cast<QWidget*>(bar->buttonFor("area")); })));
    ASSERT_TRUE(waitUntil([] {
        const OverlayView* view = shown<OverlayView>();
        return view && view->cursor().shape() == Qt::CrossCursor;
    })) << "no area overlay";
    settle(1000);
    EXPECT_TRUE(stepShows(3, "area-overlay", [&](const QImage& shot) { return isRecordRed(shot.pixelColor(record())); }))
        << "the bar went under the area overlay";

    // 4. A rectangle dragged on the overlay.
    const QRect dragged(200, 150, 640, 360);
    ASSERT_EQ(std::system(("xdotool mousemove " + test::at(dragged.topLeft()) + " mousedown 1").c_str()), 0);
    settle(200);
    ASSERT_EQ(std::system(("xdotool mousemove " + test::at(dragged.center())).c_str()), 0);
    settle(200);
    ASSERT_EQ(std::system(("xdotool mousemove " + test::at(dragged.bottomRight() + QPoint(1, 1))).c_str()), 0);
    settle(200);
    ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
    ASSERT_TRUE(waitUntil([] {
        OverlayView* view = shown<OverlayView>();
        return view && view->selection().area().has_value();
    })) << "no area";
    settle();
    const QImage area = step(4, "area-dragged");
    EXPECT_TRUE(isRecordRed(area.pixelColor(record())));

    // 5. The microphone, from the Mic menu.
    click(centre(onMain([&] { return static_cast<QWidget*>(bar->buttonFor("mic")); })));
    QMenu* micMenu = onMain([&] { return bar->menuFor("mic"); });
    ASSERT_NE(micMenu, nullptr);
    ASSERT_TRUE(waitUntil([&] { return micMenu->isVisible(); })) << "the Mic menu did not open";
    settle();
    step(5, "mic-menu");
    const QPoint micItem = onMain([&] {
        for (QAction* action : micMenu->actions())
            if (action->text().contains("Microphone") && !action->text().startsWith("No"))
                return micMenu->mapToGlobal(micMenu->actionGeometry(action).center());
        return QPoint(-1, -1);
    });
    ASSERT_NE(micItem, QPoint(-1, -1)) << "no microphone offered";
    // The first run's yes to the microphone already chose the default input, and the menu says so.
    const QString marked = onMain([&] {
        for (QAction* action : micMenu->actions())
            if (action->isChecked()) return action->text();
        return QString();
    });
    EXPECT_EQ(marked.toStdString(), "Monitor of Microphone");
    click(micItem);
    ASSERT_TRUE(waitUntil([&] { return !micMenu->isVisible(); }));
    settle();
    step(6, "mic-chosen");

    // 6. Record, the countdown, then the recording panel.
    click(record());
    ASSERT_TRUE(waitUntil([] { return shownRecordingPanel() != nullptr; }, 90)) << "recording did not begin";
    settle(1500);
    step(7, "recording");
    settle(2000);

    // 7. Finish on the panel: the editor opens on the new take.
    RecordingHUDView* panel = onMain([] { return shownRecordingPanel(); });
    click(centre(onMain([&] { return static_cast<QWidget*>(panel->button("finish")); })));
    ASSERT_TRUE(waitUntil([] { return shown<EditorWindow>() != nullptr; }, 120)) << "no editor on the take";
    settle(3000);
    step(8, "editor");
    const std::filesystem::path package = onMain([] { return shown<EditorWindow>()->packagePath(); });
    EXPECT_EQ(package.parent_path().parent_path(), home) << package;
    std::ifstream file(package / "recording" / "manifest.json");
    ASSERT_TRUE(file.good()) << package;
    const nlohmann::json manifest = nlohmann::json::parse(file);
    EXPECT_EQ(manifest["state"], "finished") << manifest.dump();
    EXPECT_EQ(manifest["source"]["kind"], "area") << manifest.dump();
    EXPECT_TRUE(std::filesystem::exists(package / "recording" / "mic.mov")) << "the chosen microphone was not recorded";
}

TEST(FirstTakeFlow, ANewUserRecordsAnAreaWithTheMicrophoneAndGetsTheEditor) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-services.sh --x11 --pulse";
    EXPECT_EQ(test::runDrivenProgram(driveFirstTake), 0);
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A first launch: a home of this run's own with nothing in it.
    qm::home = qm::test::freshHome("qm-first-take");
    const int status = RUN_ALL_TESTS();
    std::filesystem::remove_all(qm::home);
    return status;
}
