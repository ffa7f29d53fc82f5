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
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTabWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/editor/editor_window.hpp"
#include "app/editor/project_opener.hpp"
#include "app/settings/settings_window.hpp"
#include "app/settings/shortcuts_pane.hpp"
#include "app/shell/app_coordinator.hpp"
#include "app/shell/editor_mode.hpp"
#include "app/shell/launch_switches.hpp"
#include "app/shell/main_menu.hpp"
#include "app/shell/qt_shell_services.hpp"
#include "app/shell/status_item.hpp"
#include "app/shell/tray_ink.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/settings_paths.hpp"
#include "core/settings/user_defaults.hpp"
#include "editor/editor_document.hpp"
#include "generated/sample_project.hpp"
#include "platform/input/hotkey_grabber.hpp"
#include "platform/input/hotkey_manager.hpp"
#include "support/layout_faults.hpp"
#include "support/scratch_folder.hpp"
#include "support/screen_check.hpp"

namespace qm {
namespace {

// The main menu the program puts into the settings window (no editor is open here).
void addProgramMenu(SettingsWindowServices& services) {
    services.addMainMenu = [](QMenuBar* bar) { new MainMenu(bar, []() -> EditorWindow* { return nullptr; }); };
}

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

// Settings of the check's own, in a scratch folder.
struct ScratchSettings {
    testing::ScratchFolder folder;
    SettingsPaths paths = [this] {
        SettingsPaths p;
        p.configHome = folder.path() / "config";
        p.dataHome = folder.path() / "data";
        p.videosFolder = folder.path() / "Videos";
        return p;
    }();
    UserDefaults defaults{paths.settingsFile()};
    AppSettings settings{defaults, paths};
};

TEST(SettingsScreen, TheRecorderReportsACombinationAnotherProgramHolds) {
    ScratchSettings scratch;
    UserDefaults& defaults = scratch.defaults;
    AppSettings& settings = scratch.settings;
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
    addProgramMenu(services);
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
            return std::make_unique<EditorWindow>(p, o, startViewOf(switches), nullptr, programEditorHooks());
        },
        [](const std::string&, const std::string&) {});
    auto* window = dynamic_cast<EditorWindow*>(opener.openProject(package));
    ASSERT_NE(window, nullptr);
    window->resize(1200, 760);
    window->move(0, 0);
    ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
    pump(500);
    WindowMenu* menu = window->mainMenu();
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

    // Each menu opens from the keyboard too: Alt with its marked letter, the arrows to its items.
    window->activateWindow();
    ASSERT_TRUE(waitFor([&] { return window->isActiveWindow(); }));
    for (const auto& [keys, title] : {std::pair{"alt+t", "Tools"}, std::pair{"alt+x", "Export"}}) {
        ASSERT_EQ(run(std::string("xdotool key ") + keys), 0);
        EXPECT_TRUE(waitFor([&] { return menu->menu(title)->isVisible(); })) << keys;
        pump(200);
        if (std::string(title) == "Export") screenshot("editor-export-menu-from-keys.png");
        ASSERT_EQ(run("xdotool key Escape"), 0);
        ASSERT_TRUE(waitFor([&] { return !menu->menu(title)->isVisible(); }));
    }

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
    // A program starting on busy cores may take a while to show its first window.
    ASSERT_EQ(run("timeout 120 " + find), 0);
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
    }, 60000);
    screenshot("plain-start-picker.png");
    EXPECT_TRUE(picker);
    // The settings say so before the program is ended.
    std::string stored;
    const bool saved = waitFor([&] {
        std::ifstream settingsFile(folder.path() / "config" / "quillmere" / "settings.json");
        std::stringstream text;
        text << settingsFile.rdbuf();
        stored = text.str();
        return stored.find("\"onboardingDone\": true") != std::string::npos;
    }, 60000);
    run("kill $(cat " + home + "/pid)");
    pump(300);
    EXPECT_TRUE(saved) << stored;
    std::ifstream out(folder.path() / "out.txt");
    std::stringstream log;
    log << out.rdbuf();
    EXPECT_NE(log.str().find("no tray"), std::string::npos) << log.str();
}

// The window manager's state list of a window, as its atoms' names.
std::vector<std::string> windowStates(const QWidget& window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : 0;
        free(reply);
        return value;
    };
    std::vector<std::string> names;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr);
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
            xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr);
            if (name) names.emplace_back(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name));
            free(name);
        }
    }
    free(reply);
    xcb_disconnect(c);
    return names;
}

bool skipsTaskbar(const QWidget& window) {
    const auto states = windowStates(window);
    return std::find(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR") != states.end();
}

// The settings toggle takes the program's windows off the taskbar at once, and windows shown
// while it is on stay off; turned off, they are listed again.
TEST(SettingsScreen, HideFromTheTaskbarTakesTheWindowsOffTheTaskbar) {
    ScratchSettings scratch;
    AppSettings& settings = scratch.settings;
    QtShellPanels panels;
    QtShellScheduler scheduler;
    NoInputSessions inputs;
    AppCoordinator coordinator({panels, scheduler, inputs, settings, nullptr, nullptr, nullptr});
    coordinator.updateActivationPolicy();

    SettingsWindowServices services;
    services.updateActivationPolicy = [&coordinator] { coordinator.updateActivationPolicy(); };
    addProgramMenu(services);
    SettingsWindow window(settings, services);
    window.move(80, 60);
    window.show();
    window.tabs()->setCurrentIndex(0);
    // The manager has taken the window on once it shows the window's frame.
    ASSERT_TRUE(waitFor([&] { return window.isVisible() && window.frameGeometry() != window.geometry(); }, 20000));
    pump(300);
    EXPECT_FALSE(skipsTaskbar(window));

    QWidget* toggle = window.findChild<QWidget*>("hideDockIcon");
    ASSERT_NE(toggle, nullptr);
    ASSERT_EQ(run("xdotool mousemove " + at(toggle) + " click 1"), 0);
    ASSERT_TRUE(waitFor([&] { return settings.hideDockIcon(); }));
    EXPECT_TRUE(waitFor([&] { return skipsTaskbar(window); }, 20000));

    // A window that opens while the program is off the taskbar stays off it.
    QWidget later;
    later.setWindowTitle("A later window");
    later.setGeometry(700, 120, 360, 200);
    later.show();
    ASSERT_TRUE(waitFor([&] { return later.frameGeometry() != later.geometry(); }, 20000));
    EXPECT_TRUE(waitFor([&] { return skipsTaskbar(later); }, 20000));
    pump(300);
    screenshot("taskbar-hidden.png");

    ASSERT_EQ(run("xdotool mousemove " + at(toggle) + " click 1"), 0);
    ASSERT_TRUE(waitFor([&] { return !settings.hideDockIcon(); }));
    EXPECT_TRUE(waitFor([&] { return !skipsTaskbar(window) && !skipsTaskbar(later); }, 20000));
    pump(300);
    screenshot("taskbar-listed.png");
}

// The tray glyph on the panel of the display's tray: icewm's own, else trayer started here.
// Whatever the panel's colour, the glyph stands out on it (the old near-white glyph stood at
// 1.2:1 on both).
TEST(SettingsScreen, TheTrayGlyphStandsOutOnThePanel) {
    QProcess trayer;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        trayer.start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "28",
                                "--SetDockType", "true"});
        ASSERT_TRUE(trayer.waitForStarted());
        ASSERT_TRUE(waitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000));
    }
    const StatusIconLook idle = statusIconFor(AppCoordinator::State::idle);
    QSystemTrayIcon icon;
    TrayPanelWatch watch(icon, [&](const QColor& ink) { icon.setIcon(StatusItemController::iconFor(idle, ink)); });
    icon.setIcon(StatusItemController::iconFor(idle, watch.ink()));
    icon.show();
    watch.look();
    // The watch reads the panel again while the tray may still be painting behind a new icon.
    ASSERT_TRUE(waitFor([&] { return watch.settled(); }, 30000));
    const QRect place = icon.geometry();
    ASSERT_TRUE(place.isValid());
    // The panel shows in the icon's corner, where the glyph never reaches; the pixel of the
    // glyph that differs most from it stands out at 3:1 at least (once the icon has repainted).
    QColor panel;
    double best = 1;
    const auto contrast = [&] {
        const QImage shot = test::screen();
        panel = shot.pixelColor(place.topLeft());
        best = 1;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                best = std::max(best, contrastRatio(shot.pixelColor(x, y), panel));
        return best;
    };
    waitFor([&] { return contrast() >= 3.0; }, 5000);
    screenshot(std::string("tray-glyph-") + (qEnvironmentVariable("QM_WM").toStdString()) + ".png");
    EXPECT_GE(best, 3.0) << "panel " << panel.name().toStdString() << ", ink " << watch.ink().name().toStdString();
    icon.hide();
    if (trayer.state() != QProcess::NotRunning) {
        trayer.terminate();
        trayer.waitForFinished();
    }
}

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
