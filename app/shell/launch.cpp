#include "app/shell/launch.hpp"

#include "app/look/wheel_guard.hpp"
#include "app/shell/app_services.hpp"
#include "app/shell/check_modes.hpp"
#include "app/shell/render_ui_mode.hpp"

#include "app/editor/project_opener.hpp"
#include "app/look/app_icon.hpp"
#include "app/look/dark_style.hpp"
#include "app/shell/controller_take.hpp"
#include "app/shell/editor_mode.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/shell/app_coordinator.hpp"
#include "app/shell/app_delegate.hpp"
#include "app/controls/permission_requests.hpp"
#include "app/shell/console_line.hpp"
#include "app/shell/launch_switches.hpp"
#include "app/shell/live_input_sessions.hpp"
#include "app/shell/own_input_watch.hpp"
#include "app/shell/picker_panels.hpp"
#include "app/shell/qt_shell_services.hpp"
#include "app/shell/recent_projects.hpp"
#include "app/shell/single_instance.hpp"
#include "app/shell/status_item.hpp"
#include "app/shell/termination_requests.hpp"
#include "app/shell/window_shortcuts.hpp"
#include "cli/programs.hpp"
#include "core/model/log.hpp"
#include "core/package/file_io.hpp"
#include "core/package/project_package.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/settings_paths.hpp"
#include "core/settings/user_defaults.hpp"
#include "export/termination_signals.hpp"
#include "platform/capture/capture_backend.hpp"
#include "platform/capture/screen_source.hpp"
#include "platform/input/hotkey_manager.hpp"
#include "platform/input/portal_shortcuts.hpp"

namespace qm {

namespace {

// Clears the launch's hooks into the panels before the objects they reach go away.
struct DesktopHooks {
    QtShellPanels& panels;
    std::unique_ptr<StatusItemController>& tray;
    DesktopHooks(QtShellPanels& p, std::unique_ptr<StatusItemController>& t) : panels(p), tray(t) {
        panels.onRefreshStatusItem = [this] {
            if (tray) tray->refresh();
        };
    }
    ~DesktopHooks() {
        panels.onRefreshStatusItem = nullptr;
        panels.onShowOnboarding = nullptr;
    }
};

// Whether the screen can be recorded in this session: an X display answers, or on Wayland the
// desktop's screen-cast portal.
bool screenCaptureAccess() { return screenCaptureAvailable(); }

// Without a display the program draws offscreen. On a Wayland desktop that runs XWayland its
// windows are X11 windows: the recording bar, the countdown, the capsule and the area overlay
// need to place themselves on the screen and stay above other windows, which Wayland grants no
// program. The screen itself is still recorded through the desktop's portal.
void chooseOffscreenWithoutDisplay() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!x11 && !wayland) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (x11 && wayland) qputenv("QT_QPA_PLATFORM", "xcb");
}

// The controller of one take: the capture pipeline's, with this computer's devices.
CaptureTakeFactory captureTakeFactory() { return controllerTakeFactory(); }

void applyDarkAppearance(QApplication& app);

int runAutoRecord(int& argc, char** argv, const AutoRecordRequest& request) {
    const CaptureTakeFactory factory = captureTakeFactory();
    if (!factory) {
        if (!screenCaptureAccess()) {
            printConsoleLine("AUTO_RECORD_ERROR: ", AppCoordinator::noScreenAccessText);
            const std::string missing = permissionState(PrivacyPane::screenCapture, PermissionProbes::system()).missing;
            if (!missing.empty()) printConsoleLine("quillmere: ", missing, stderr);
        } else {
            printConsoleLine("AUTO_RECORD_ERROR: ", "Recording is not available yet.");
        }
        return 1;
    }
    chooseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    applyDarkAppearance(app);
    // The finished take opens in its editor, as any take does, just before the run quits.
    auto editors = makeWindowOpener();
    QtShellPanels panels;
    panels.onOpenProject = [&editors](const ProjectPackage& package) { editors->openProject(package.url); };
    panels.lastEditor = [&editors]() -> OpenEditor* {
        const std::vector<OpenEditor*> open = editors->editors();
        return open.empty() ? nullptr : open.back();
    };
    return runAutoRecordWith(request, factory, panels, AppServices::run().settings());
}

// The dark appearance of the whole run: Fusion with the theme's palette, and the program's
// icon and desktop entry, by which task bars and docks show its windows.
void applyDarkAppearance(QApplication& app) {
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillmere.Quillmere"));
    QApplication::setWindowIcon(applicationIcon());
    applyDarkStyle(app);
    WheelGuard::install();
}

}  // namespace

std::filesystem::path sampleProjectLocation() {
    namespace fs = std::filesystem;
    const SettingsPaths paths = SettingsPaths::fromEnvironment();
    const fs::path folder = paths.cacheFolder();
    std::error_code error;
    fs::create_directories(paths.cacheHome, error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw FileError("The folder \u201C" + folder.string() + "\u201D couldn't be created: " + systemErrorText(errno));
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        throw FileError("The folder \u201C" + folder.string() + "\u201D is not a private folder of this user.");
    }
    if ((info.st_mode & 0077) != 0) ::chmod(folder.c_str(), 0700);
    return folder / "Sample Project.qmproj";
}

int runAutoRecordWith(const AutoRecordRequest& request, const CaptureTakeFactory& factory, ShellPanels& panels,
                      AppSettings& settings) {
    QtShellScheduler scheduler;
    LiveInputSessions inputs;
    // No hot keys and no recovery offer: nobody is there to press or answer them.
    AppCoordinator coordinator({panels, scheduler, inputs, settings, nullptr, factory, nullptr});
    // A termination signal finishes the take, which then reports itself and quits.
    TerminationRequests termination([&coordinator](int) { coordinator.endForTermination(); });
    int status = 1;
    QTimer::singleShot(0, qApp, [&] { coordinator.autoRecord(request.seconds, request.target); });
    status = QApplication::exec();
    std::fflush(stdout);
    return status;
}

std::vector<std::string> projectPathsToOpen(const std::vector<std::string>& arguments,
                                            const std::optional<LaunchMode>& mode) {
    std::vector<std::string> paths;
    const auto add = [&](const std::string& path) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
    };
    if (mode) {
        if (const auto* open = std::get_if<OpenModeRequest>(&*mode)) add(open->package.string());
    }
    // The reader lets only project packages through as arguments of an interactive start.
    const cli::Outcome read = cli::read(cli::quillmereProgram(), arguments);
    const bool interactive = !mode || std::holds_alternative<OpenModeRequest>(*mode) ||
                             std::holds_alternative<DemoModeRequest>(*mode) ||
                             std::holds_alternative<ShowPickerModeRequest>(*mode) ||
                             std::holds_alternative<ProjectsModeRequest>(*mode);
    if (read.line && interactive)
        for (const std::string& path : read.line->arguments()) add(path);
    return paths;
}

int runLaunchSequence(int& argc, char** argv, const std::vector<std::string>& arguments,
                      const std::optional<LaunchMode>& mode) {
    LaunchSwitches::setProcessArguments(arguments);
    if (mode) {
        if (const auto* autoRecord = std::get_if<AutoRecordRequest>(&*mode)) return runAutoRecord(argc, argv, *autoRecord);
        const bool interactive = std::holds_alternative<ShowPickerModeRequest>(*mode) ||
                                 std::holds_alternative<DemoModeRequest>(*mode) ||
                                 std::holds_alternative<OpenModeRequest>(*mode) ||
                                 std::holds_alternative<ProjectsModeRequest>(*mode);
        // The check modes and the snapshots keep nothing that a signal could lose.
        if (!interactive) TerminationSignals::restoreDefault();
        if (const auto status = runCheckMode(argc, argv, *mode)) return *status;
        if (const auto status = runRenderUIMode(argc, argv, *mode)) return *status;
        // The automation modes that come later say so in one line and fail.
        if (!interactive) {
            printConsoleLine("MODE_UNAVAILABLE: ", launchModeOption(*mode) + " is not available yet.");
            return 1;
        }
    }

    chooseOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    applyDarkAppearance(app);
    // One program per session: a second launch hands its projects to the first and ends.
    SingleInstance instance(SingleInstance::defaultSocketPath());
    if (!instance.claim()) {
        QStringList paths;
        for (const std::string& path : projectPathsToOpen(arguments, mode)) paths.push_back(QString::fromStdString(path));
        // "--projects" travels with the view switches: the running program shows its list.
        std::vector<std::string> handed = LaunchSwitches::current().viewSwitches();
        if (mode && std::holds_alternative<ProjectsModeRequest>(*mode)) handed.insert(handed.begin(), "--projects");
        if (SingleInstance::handOver(SingleInstance::defaultSocketPath(), paths, handed))
            return 0;
        std::fprintf(stderr, "quillmere: the running Quillmere did not answer.\n");
        return 1;
    }
    // The settings and their stores, read now: older installations' folders move first.
    AppServices& services = AppServices::run();

    QtShellScheduler scheduler;
    LiveInputSessions inputs;
    PickerPanels panels(services.settings(), inputs);
    panels.setCameraFeed(&inputs);
    auto editors = makeWindowOpener();
    panels.onOpenProject = [&editors](const ProjectPackage& package) { editors->openProject(package.url); };
    HotkeyManager::setSharedMainQueue([](std::function<void()> work) {
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    });
    // A native Wayland client can claim no key for the whole desktop itself: the desktop's
    // global-shortcuts portal binds them where it has one; otherwise they work while one of
    // the program's windows has the focus.
    if (QGuiApplication::platformName() != "xcb")
        HotkeyManager::setSharedGrabber(globalShortcutsPortalAvailable() ? makePortalShortcutGrabber
                                                                         : makeWindowShortcutGrabber);
    HotkeyManager& hotkeys = services.hotkeys();
    // The takes leave out what the program's own windows and hot keys received.
    OwnInputWatch ownInput(processOwnInput());
    hotkeys.setOnRegistered([](std::vector<KeyCombo> combos) { processOwnInput()->setHotkeys(std::move(combos)); });
    processOwnInput()->setHotkeys(hotkeys.registeredCombos());
    AppCoordinator coordinator({panels, scheduler, inputs, services.settings(),
                                [&hotkeys](bool all) { hotkeys.registerHotkeys(all); }, captureTakeFactory(),
                                nullptr});
    panels.setCoordinator(&coordinator);
    hotkeys.setOnAction([&coordinator](HotkeyAction action) { coordinator.handleHotkey(action); });
    // The menus' and the tray's commands, the settings and onboarding windows, and the tray.
    RecentProjects recent(RecentProjects::defaultFile());
    editors->onOpened = [&recent](const std::filesystem::path& package) { recent.note(package); };
    AppDelegate delegate(coordinator, *editors, services.settings(), recent);
    // Logging out, a closed terminal or Ctrl+C: the work is finished and saved, as on Quit.
    TerminationRequests termination([&delegate](int signal) { delegate.endForSignal(signal); });
    instance.onHandOver = [&panels, &delegate, &editors](const SingleInstance::HandOver& handed) {
        const LaunchSwitches given = LaunchSwitches::handedOver(handed.arguments);
        // Started again with "--projects" (the desktop entry's Projects): the list of previous
        // projects; without projects: as a click on the program's icon.
        if (given.has("--projects")) delegate.showPreviousProjects();
        else if (handed.paths.isEmpty()) delegate.reopen();
        // Only the switches that choose what a window shows are heard from another launch.
        const LaunchSwitches switches = LaunchSwitches::handedOver(given.viewSwitches());
        for (const QString& path : handed.paths) {
            const std::filesystem::path url(path.toStdString());
            if (url.extension() != "." + std::string(ProjectPackage::fileExtension)) continue;
            panels.openProject(ProjectPackage(url));
            if (switches.arguments().empty()) continue;
            const auto wanted = ProjectOpener::canonicalPackagePath(url);
            for (OpenEditor* editor : editors->editors())
                if (ProjectOpener::canonicalPackagePath(editor->packagePath()) == wanted) showAsAsked(*editor, switches);
        }
    };
    std::unique_ptr<StatusItemController> tray;
    DesktopHooks hooks(panels, tray);
    panels.onShowOnboarding = [&delegate] { delegate.showOnboarding(); };
    delegate.microphones = [&inputs] { return inputs.microphones(); };
    panels.lastEditor = [&editors]() -> OpenEditor* {
        const std::vector<OpenEditor*> open = editors->editors();
        return open.empty() ? nullptr : open.back();
    };
    if (StatusItemController::trayAvailable()) {
        tray = std::make_unique<StatusItemController>(delegate);
        // The program stays in the tray when its last window closes.
        QApplication::setQuitOnLastWindowClosed(false);
    } else {
        // Said once for this account, not at every start.
        UserDefaults& defaults = services.settings().defaults();
        if (!defaults.boolean("noTrayNoticeShown")) {
            logWarning("shell", "The desktop shows no tray: Quillmere has no tray item. New Recording in the File menu "
                                "of its windows shows the picker; when its last window closes, Quillmere says how to "
                                "come back and quits.");
            defaults.set("noTrayNoticeShown", true);
        }
        // Qt counts only main windows, not the picker bar or the recording controls: the program
        // looks itself whether anything of it is still shown once a window closes or the picker
        // goes, and quits when nothing is and no take runs.
        QApplication::setQuitOnLastWindowClosed(false);
        // An editor that has closed may still be in the list until its closing event is over:
        // what counts is what is shown.
        const auto quitIfNothingShown = [&coordinator, &delegate] {
            QTimer::singleShot(0, qApp, [&coordinator, &delegate] {
                if (coordinator.state() != AppCoordinator::State::idle) return;
                for (const QWidget* window : QApplication::topLevelWidgets())
                    if (window->isVisible() && !(window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip))
                        return;
                if (delegate.ending()) return;
                delegate.quitWithWayBack();
            });
        };
        panels.onPickerHidden = quitIfNothingShown;
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, quitIfNothingShown);
    }
    // Questions need someone to see them: without a display, nothing is offered.
    const QString platform = QGuiApplication::platformName();
    const bool canAsk = platform != "offscreen" && platform != "minimal";
    coordinator.runLaunchTasks(LaunchSwitches::current().isAutomationRun() || !canAsk,
                               [&panels](const ProjectPackage& package) { panels.openProject(package); });
    coordinator.updateActivationPolicy();
    // Recoveries that were started finish before the launch goes on.
    while (scheduler.pendingBackground() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const auto runResident = [&] {
        // A termination signal during the launch may have ended the program already.
        const int status = delegate.endedWith() ? *delegate.endedWith() : QApplication::exec();
        hotkeys.setOnAction(nullptr);
        hotkeys.setOnRegistered(nullptr);
        panels.setCoordinator(nullptr);
        return status;
    };
    if (mode && std::holds_alternative<ShowPickerModeRequest>(*mode)) {
        // The picker stays up; the program runs on until it is quit.
        coordinator.showPicker(true);
        return runResident();
    }
    if (mode && std::holds_alternative<DemoModeRequest>(*mode)) {
        if (!openSampleProject(*editors)) return 1;
        return runResident();
    }
    if (mode && std::holds_alternative<ProjectsModeRequest>(*mode)) {
        // The desktop entry's Projects: the list of previous projects, and the projects given.
        for (const std::string& path : projectPathsToOpen(arguments, mode)) editors->openProject(path);
        delegate.showPreviousProjects();
        // Without a tray the program stays only while a window of it is shown.
        const auto shown = [] {
            for (const QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && !(window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip))
                    return true;
            return false;
        };
        if (!tray && !shown()) return 0;
        return runResident();
    }
    if (mode && !std::holds_alternative<OpenModeRequest>(*mode)) {
        std::fprintf(stderr, "quillmere: %s is not available yet.\n", launchModeOption(*mode).c_str());
        return 1;
    }
    if (const auto paths = projectPathsToOpen(arguments, mode); !paths.empty()) {
        // Projects handed over by the file manager: they open, and nothing else is shown.
        for (const std::string& path : paths) editors->openProject(path);
        if (editors->editors().empty() && !tray) return 1;
        return runResident();
    }
    // A plain start: the picker (or the onboarding checklist first) when the settings ask for
    // it, else only the tray item. Without a tray there would be nothing to reach, so the
    // picker shows. A take recovered at launch is open in its editor: the picker's overlay
    // would cover it (and its next click start a take), so it waits for New Recording.
    const AppSettings& settings = AppServices::run().settings();
    const bool recovered = !editors->editors().empty();
    if (!recovered && (settings.showPickerAtLaunch() || !settings.onboardingDone() || !tray)) coordinator.showPicker(false);
    return runResident();
}

}  // namespace qm
