// The desktop side on a real X display: the shortcut recorder against a combination another X
// client holds, and a plain start of the program (first-run checklist, then the picker; no
// tray on this display, which the log says). Screenshots go to build/screenshots. Runs under
// scripts/with-services.sh --x11.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/editor/editor_window.hpp"
#include "app/settings/settings_window.hpp"
#include "app/shell/launch_switches.hpp"
#include "app/shell/main_menu.hpp"
#include "app/shell/project_opener.hpp"
#include "editor/editor_document.hpp"
#include "generated/sample_project.hpp"
#include "app/settings/shortcuts_pane.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/settings_paths.hpp"
#include "core/settings/user_defaults.hpp"
#include "platform/input/hotkey_grabber.hpp"
#include "platform/input/hotkey_manager.hpp"
#include "support/layout_faults.hpp"
#include "support/scratch_folder.hpp"
#include "support/screen_check.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

using test::pump;
using test::screenshot;
using test::screenshotFolder;
using test::waitFor;

int run(const std::string& command) { return std::system(command.c_str()); }


std::string at(const QWidget* widget) { return test::at(test::centreOf(widget)); }

// Another X client that holds one key combination on the root window, as a desktop's own
// shortcut does.
class OtherClient {
public:
    OtherClient(xcb_keysym_t keysym, std::uint16_t modifiers) {
        connection_ = xcb_connect(nullptr, nullptr);
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        const auto cookie = xcb_get_keyboard_mapping(connection_, setup->min_keycode,
                                                     setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(connection_, cookie, nullptr);
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        const int per = mapping->keysyms_per_keycode;
        const int count = xcb_get_keyboard_mapping_keysyms_length(mapping);
        for (int i = 0; i < count; ++i)
            if (syms[i] == keysym) {
                keycode_ = static_cast<xcb_keycode_t>(setup->min_keycode + i / per);
                break;
            }
        free(mapping);
        const auto grab = xcb_grab_key_checked(connection_, 1, root, modifiers, keycode_, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(connection_, grab);
        held_ = error == nullptr && keycode_ != 0;
        free(error);
    }
    ~OtherClient() { xcb_disconnect(connection_); }
    bool holds() const { return held_; }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_keycode_t keycode_ = 0;
    bool held_ = false;
};

TEST(SettingsScreen, TheRecorderReportsACombinationAnotherProgramHolds) {
    testing::ScratchFolder folder;
    SettingsPaths paths;
    paths.configHome = folder.path() / "config";
    paths.dataHome = folder.path() / "data";
    paths.videosFolder = folder.path() / "Videos";
    UserDefaults defaults(paths.settingsFile());
    AppSettings settings(defaults, paths);
    HotkeyManager hotkeys(makeX11HotkeyGrabber(), defaults, [](std::function<void()> work) {
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    });
    ASSERT_TRUE(hotkeys.available());
    hotkeys.registerHotkeys(false);
    ASSERT_TRUE(hotkeys.conflicts().empty());

    // Ctrl+Alt+K belongs to another client.
    OtherClient other('k', XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    ASSERT_TRUE(other.holds());

    SettingsWindowServices services;
    services.hotkeys.registerHotkeys = [&hotkeys](bool all) { hotkeys.registerHotkeys(all); };
    services.hotkeys.conflicts = [&hotkeys] { return hotkeys.conflicts(); };
    services.hotkeys.takeInProgress = [] { return false; };
    services.probes = PermissionProbes::system();
    SettingsWindow window(settings, services);
    window.move(80, 60);
    window.show();
    window.tabs()->setCurrentIndex(3);
    ASSERT_TRUE(waitFor([&] { return window.isVisible() && window.shortcutsPane()->isVisible(); }));
    pump(300);

    ShortcutRecorder* recorder = window.shortcutsPane()->recorder(HotkeyAction::showPicker);
    ASSERT_EQ(run("xdotool mousemove " + at(recorder) + " click 1"), 0);
    ASSERT_TRUE(waitFor([&] { return recorder->isRecording(); }));
    // The recorder holds the keyboard: the other client's combination comes here.
    ASSERT_EQ(run("xdotool key ctrl+alt+k"), 0);
    ASSERT_TRUE(waitFor([&] { return !recorder->isRecording(); }));
    EXPECT_EQ(recorder->text(), "Ctrl+Alt+K");
    EXPECT_EQ(settings.hotkeyFor(HotkeyAction::showPicker), (KeyCombo{40, 0x900}));
    EXPECT_TRUE(window.shortcutsPane()->showsConflict(HotkeyAction::showPicker));
    EXPECT_FALSE(window.shortcutsPane()->showsConflict(HotkeyAction::startStop));
    pump(200);
    screenshot("settings-shortcut-conflict.png");

    // A free combination clears the mark.
    ASSERT_EQ(run("xdotool mousemove " + at(recorder) + " click 1"), 0);
    ASSERT_TRUE(waitFor([&] { return recorder->isRecording(); }));
    ASSERT_EQ(run("xdotool key ctrl+alt+j"), 0);
    ASSERT_TRUE(waitFor([&] { return !recorder->isRecording(); }));
    EXPECT_EQ(recorder->text(), "Ctrl+Alt+J");
    EXPECT_FALSE(window.shortcutsPane()->showsConflict(HotkeyAction::showPicker));
    EXPECT_TRUE(hotkeys.conflicts().empty());

    // Every pane on the real display.
    const char* names[] = {"general", "recording", "editing", "shortcuts", "ai"};
    for (int i = 0; i < window.tabs()->count(); ++i) {
        window.tabs()->setCurrentIndex(i);
        pump(150);
        window.grab().save(QString::fromStdString((screenshotFolder() / (std::string("settings-") + names[i] + ".png")).string()));
        // No text cut off and no missing glyph on any pane.
        for (const std::string& fault : test::layoutFaults(window.tabs()->currentWidget()))
            ADD_FAILURE() << "settings " << names[i] << ": " << fault;
    }
}

TEST(SettingsScreen, TheEditorsMenusFollowTheProject) {
    testing::ScratchFolder folder;
    DemoProjectOptions options;
    options.duration = 4;
    options.width = 640;
    options.height = 400;
    const fs::path package = folder.path() / "Menus.qmproj";
    DemoProjectFactory::create(package, options);
    LaunchSwitches switches({"quillmere"});
    ProjectOpener opener(
        [&switches](const fs::path& p, ProjectOpener& o) -> std::unique_ptr<OpenEditor> {
            return std::make_unique<EditorWindow>(p, o, switches);
        },
        [](const std::string&, const std::string&) {});
    auto* window = dynamic_cast<EditorWindow*>(opener.openProject(package));
    ASSERT_NE(window, nullptr);
    window->resize(1200, 760);
    window->move(0, 0);
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    pump(500);
    MainMenu* menu = window->mainMenu();
    EditorDocument& document = window->document();
    QAction* direct = menu->action(MenuCommand::toggleDirectCursor);
    QAction* undo = menu->action(MenuCommand::undoEdit);

    // Opening the Tools menu checks its items; the sample's recording has a cursor log.
    ASSERT_EQ(run("xdotool mousemove " + std::to_string(window->menuBar()->actionGeometry(menu->menu("Tools")->menuAction()).center().x() +
                                                       window->geometry().x()) +
                  " " + std::to_string(window->geometry().y() + window->menuBar()->height() / 2) + " click 1"),
              0);
    ASSERT_TRUE(waitFor([&] { return menu->menu("Tools")->isVisible(); }));
    pump(200);
    screenshot("editor-tools-menu.png");
    EXPECT_TRUE(direct->isEnabled());
    EXPECT_EQ(direct->text(), "Direct Cursor Paths Everywhere");
    EXPECT_FALSE(menu->action(MenuCommand::undoRetake)->isEnabled()) << "no retake has left a backup";
    EXPECT_EQ(menu->action(MenuCommand::exportTranscript)->isEnabled(), document.project().transcript.has_value());
    ASSERT_EQ(run("xdotool key Escape"), 0);
    ASSERT_TRUE(waitFor([&] { return !menu->menu("Tools")->isVisible(); }));

    // Choosing it directs every clip; the item then offers the way back, and Undo names it.
    direct->trigger();
    for (const Clip& clip : document.project().clips) EXPECT_TRUE(clip.directCursor);
    EXPECT_EQ(direct->text(), "Use Recorded Cursor Paths");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text().left(5), "Undo ");
    direct->trigger();
    for (const Clip& clip : document.project().clips) EXPECT_FALSE(clip.directCursor);

    // The retake shortcut opens its sheet; the editor's own keys still work beside the menus.
    window->activateWindow();
    ASSERT_TRUE(waitFor([&] { return window->isActiveWindow(); }));
    ASSERT_EQ(run("xdotool key ctrl+shift+r"), 0);
    EXPECT_TRUE(waitFor([&] { return document.showRetake(); }));
    window->closeQuietly();
    pump(200);
}

TEST(SettingsScreen, APlainStartShowsTheChecklistThenThePicker) {
    const char* bin = std::getenv("QM_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    testing::ScratchFolder folder;
    const std::string home = folder.path().string();
    const std::string command = "cd " + home + " && XDG_CONFIG_HOME=" + home + "/config XDG_DATA_HOME=" + home +
                                "/data XDG_VIDEOS_DIR=" + home + "/Videos XDG_RUNTIME_DIR=" + home +
                                " QT_QPA_PLATFORM=xcb " + bin + "/quillmere >" + home + "/out.txt 2>&1 & echo $! > " +
                                home + "/pid";
    ASSERT_EQ(run(command), 0);
    // The first run shows the checklist.
    const std::string find = "xdotool search --sync --name 'Welcome to Quillmere' > " + home + "/window";
    ASSERT_EQ(run("timeout 15 " + find), 0);
    pump(600);
    const QImage first = screenshot("onboarding-first-run.png");
    // "Continue": the green button at the bottom of the window, wherever the window manager
    // put the window and its frame.
    QRect button;
    for (int y = first.height() / 2; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QColor c = first.pixelColor(x, y);
            if (c.green() > 170 && c.red() < 110 && c.blue() > 110 && c.blue() < 200) button |= QRect(x, y, 1, 1);
        }
    ASSERT_TRUE(button.width() > 60 && button.height() > 20) << "no Continue button on screen";
    // The window sits in the middle of the screen.
    const QRect screenArea = QGuiApplication::primaryScreen()->geometry();
    EXPECT_GT(button.left(), screenArea.center().x());
    EXPECT_LT(button.right(), screenArea.right() - 200);
    ASSERT_EQ(run("xdotool mousemove " + std::to_string(button.center().x()) + " " + std::to_string(button.center().y()) +
                  " click 1"),
              0);
    // The picker follows, and the first run is over.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const bool picker = waitFor([&] {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return qGray(shot.pixel(screen.center().x(), screen.bottom() - 20)) < 60;
    }, 10000);
    screenshot("plain-start-picker.png");
    run("kill $(cat " + home + "/pid)");
    pump(300);
    EXPECT_TRUE(picker);
    std::ifstream settingsFile(folder.path() / "config" / "quillmere" / "settings.json");
    std::stringstream stored;
    stored << settingsFile.rdbuf();
    EXPECT_NE(stored.str().find("\"onboardingDone\": true"), std::string::npos) << stored.str();
    std::ifstream out(folder.path() / "out.txt");
    std::stringstream log;
    log << out.rdbuf();
    EXPECT_NE(log.str().find("no tray"), std::string::npos) << log.str();
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
