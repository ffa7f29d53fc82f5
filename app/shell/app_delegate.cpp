#include "app/shell/app_delegate.hpp"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <utility>

#include "app/controls/floating_panel.hpp"
#include "app/editor/editor_dialogs.hpp"
#include "app/editor/editor_window.hpp"
#include "app/editor/project_opener.hpp"
#include "app/look/alerts.hpp"
#include "app/look/file_dialogs.hpp"
#include "app/look/icons.hpp"
#include "app/settings/onboarding_window.hpp"
#include "app/settings/settings_window.hpp"
#include "app/sheets/export_sheet.hpp"
#include "app/shell/app_coordinator.hpp"
#include "app/shell/app_services.hpp"
#include "app/shell/editor_mode.hpp"
#include "app/shell/main_menu.hpp"
#include "app/shell/project_listing.hpp"
#include "app/shell/projects_window.hpp"
#include "app/shell/recent_projects.hpp"
#include "core/model/log.hpp"
#include "core/settings/app_settings.hpp"
#include "editor/editor_document.hpp"
#include "editor/file_commands.hpp"
#include "editor/qt_editor_services.hpp"
#include "export/termination_signals.hpp"
#include "platform/capture/capture_backend.hpp"
#include "platform/input/hotkey_manager.hpp"
#include "platform/input/portal_shortcuts.hpp"

namespace qm {

namespace {

AppDelegate* currentDelegate = nullptr;

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The settings window's services in the running program: the shared hot-key manager, this
// delegate's coordinator, a folder panel, this computer's probes and the main menu.
SettingsWindowServices programSettingsServices() {
    SettingsWindowServices services;
    services.wayland = [] { return sessionCaptureBackend() == CaptureBackend::portal; };
    services.ownWindowsUnderXWayland = [] { return QGuiApplication::platformName() == "xcb"; };
    services.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    services.portalShortcuts = [] {
        return QGuiApplication::platformName() != "xcb" && globalShortcutsPortalAvailable();
    };
    services.hotkeys.registerHotkeys = [](bool all) { AppServices::run().hotkeys().registerHotkeys(all); };
    services.hotkeys.conflicts = [] { return AppServices::run().hotkeys().conflicts(); };
    services.hotkeys.takeInProgress = [] {
        AppDelegate* delegate = AppDelegate::current();
        if (!delegate) return false;
        const auto state = delegate->coordinator().state();
        return state == AppCoordinator::State::recording || state == AppCoordinator::State::paused;
    };
    services.updateActivationPolicy = [] {
        if (AppDelegate* delegate = AppDelegate::current()) delegate->coordinator().updateActivationPolicy();
    };
    services.chooseFolder = [](const std::string& current) -> std::optional<std::string> {
        const QString chosen = chooseExistingFolder(nullptr, "Projects Folder", qs(current));
        if (chosen.isEmpty()) return std::nullopt;
        return chosen.toStdString();
    };
    services.tell = [](const std::string& message) { QtEditorDialogs(QApplication::activeWindow()).showError(message); };
    services.probes = PermissionProbes::system();
    if (services.wayland())
        services.waylandInput =
            std::make_shared<WaylandInputConsent>(WaylandInputConsent::Services::system(AppServices::run().settings().defaults()));
    services.addMainMenu = [](QMenuBar* bar) {
        new MainMenu(bar, [] {
            AppDelegate* delegate = AppDelegate::current();
            return delegate ? delegate->activeEditor() : nullptr;
        });
    };
    return services;
}

// Calls `hidden` whenever the watched widget is hidden (closed, not minimised); lives as long as
// the widget.
class HideWatch : public QObject {
public:
    HideWatch(QWidget* watched, std::function<void()> hidden) : QObject(watched), hidden_(std::move(hidden)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && !event->spontaneous() && watched == parent()) hidden_();
        return false;
    }

private:
    std::function<void()> hidden_;
};

// A window shown for the first time sits in the middle of the screen under the pointer.
void presentCentred(QWidget* window, bool firstTime) {
    if (firstTime) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

AppDelegate::AppDelegate(AppCoordinator& coordinator, ProjectOpening& editors, AppSettings& settings,
                         RecentProjects& recent)
    : coordinator_(coordinator), editors_(editors), settings_(settings), recent_(recent) {
    currentDelegate = this;
    onQuit = [this] {
        // Each editor may ask to keep its recording; a cancelled question keeps the program up.
        for (OpenEditor* editor : editors_.editors())
            if (auto* window = dynamic_cast<EditorWindow*>(editor); window && !window->close()) return;
        exitOnceExportsHaveStopped();
    };
}

AppDelegate::~AppDelegate() {
    if (currentDelegate == this) currentDelegate = nullptr;
    pickerAwayForSettings_ = false;
    delete settingsWindow_.data();
    delete onboardingWindow_.data();
}

AppDelegate* AppDelegate::current() { return currentDelegate; }

EditorWindow* AppDelegate::activeEditor() const { return dynamic_cast<EditorWindow*>(editors_.activeEditor()); }

std::vector<EditorWindow*> AppDelegate::editorWindows() const {
    std::vector<EditorWindow*> windows;
    for (OpenEditor* editor : editors_.editors())
        if (auto* window = dynamic_cast<EditorWindow*>(editor)) windows.push_back(window);
    return windows;
}

MenuContext AppDelegate::menuContext(EditorWindow* editor) const {
    MenuContext context;
    context.state = coordinator_.state();
    context.showSelfInRecordings = settings_.showSelfInRecordings();
    if (editor) context.editor = editor->menuFacts();
    return context;
}

void AppDelegate::perform(MenuCommand command, QWidget* window) {
    if (!validateMenuCommand(command, menuContext(activeEditor())).enabled) return;
    switch (command) {
    case MenuCommand::about:
        QMessageBox::about(window, "About Quillmere",
                           "<b>Quillmere</b><p>Version " QM_VERSION "</p><p>Records your screen and turns the "
                           "recording into a finished, styled video.</p><p>Recordings stay on this computer.</p>");
        break;
    case MenuCommand::showSettings: showSettings(); break;
    case MenuCommand::quit: quit(); break;
    case MenuCommand::newRecording: coordinator_.showPicker(false); break;
    case MenuCommand::toggleShowSelfInRecordings:
        settings_.setShowSelfInRecordings(!settings_.showSelfInRecordings());
        break;
    case MenuCommand::openProject: {
        const QString path = chooseProjectToOpen(window, "Open Project", qs(settings_.projectsFolderPath()));
        if (!path.isEmpty()) editors_.openProject(path.toStdString());
        break;
    }
    case MenuCommand::clearRecentProjects: recent_.clear(); break;
    case MenuCommand::showPreviousProjects: showPreviousProjects(window); break;
    case MenuCommand::importVideo: {
        const QString path = chooseFileToOpen(window, "Create Project from Video", usualFolder(UsualFolder::videos),
                                              "Videos (*.mov *.mp4 *.m4v *.mkv *.webm);;All files (*)");
        if (!path.isEmpty()) coordinator_.importVideo(path.toStdString());
        break;
    }
    case MenuCommand::openSample: openSampleProject(editors_); break;
    case MenuCommand::finishRecording: coordinator_.finishRecording(); break;
    case MenuCommand::togglePause: coordinator_.togglePause(); break;
    case MenuCommand::restartRecording: coordinator_.restartRecording(); break;
    default: break;
    }
}

void AppDelegate::openRecent(const std::filesystem::path& package) { editors_.openProject(package); }

void AppDelegate::quit() {
    if (ExportSheet::exportsUnderWay() > 0) {
        QtEditorDialogs dialogs(QApplication::activeWindow());
        const int answer = dialogs.ask("Stop the export and quit?",
                                       "The video isn't finished. If you quit now, no file is written.",
                                       {"Keep Exporting", "Stop Export and Quit"});
        if (answer != 1) return;
        ExportSheet::stopEveryExport();
    }
    if (!coordinator_.shouldTerminate()) return;
    if (onQuit) onQuit();
}

void AppDelegate::quitWithWayBack() {
    // Between the first-run window and the picker that follows it nothing is shown for a moment.
    if (farewellShowing_ || pickerFollows_) return;
    farewellShowing_ = true;
    QMessageBox box;
    box.setWindowTitle("Quillmere Is Quitting");
    box.setText("Quillmere is quitting.");
    box.setInformativeText("This desktop has no tray to keep it in: to record again or to open a project, start "
                           "Quillmere again from the applications menu.");
    QPushButton* leave = box.addButton("Quit", QMessageBox::AcceptRole);
    QPushButton* projects = box.addButton("Previous Projects\u2026", QMessageBox::ActionRole);
    QPushButton* record = box.addButton("New Recording", QMessageBox::ActionRole);
    box.setDefaultButton(leave);
    box.setEscapeButton(leave);
    styleAlert(box, Icon::info);
    box.exec();
    farewellShowing_ = false;
    if (box.clickedButton() == projects) {
        showPreviousProjects();
        return;
    }
    if (box.clickedButton() == record) {
        coordinator_.showPicker(false);
        return;
    }
    quit();
}

void AppDelegate::exitOnceExportsHaveStopped() {
    // A stopped export removes what it had written as it ends; the program waits for that.
    if (ExportSheet::stopEveryExport() > 0) {
        QTimer::singleShot(20, qApp, [this] { exitOnceExportsHaveStopped(); });
        return;
    }
    QCoreApplication::exit(0);
}

void AppDelegate::endForSignal(int signal) {
    if (ending_ == Ending::done) return;
    if (ending_ == Ending::underWay) {
        logWarning("shell", std::string("A second ") + TerminationSignals::name(signal) + ": Quillmere ends now.");
        finishEnding(1);
        return;
    }
    ending_ = Ending::underWay;
    logMessage(LogLevel::info, "shell",
               std::string(TerminationSignals::name(signal)) + ": Quillmere finishes its work and quits.");
    // The documents are on disk before anything else can go wrong.
    saveEveryDocument();
    continueEnding();
}

void AppDelegate::continueEnding() {
    if (ending_ != Ending::underWay) return;
    const auto again = [this] { QTimer::singleShot(20, qApp, [this] { continueEnding(); }); };
    // Stopped first, so that closing an export's sheet below does not ask whether to stop it.
    ExportSheet::stopEveryExport();
    // Nobody is there to answer a question: each closes as if dismissed, and the code that
    // asked goes on once its own loop has returned.
    bool closed = false;
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        closed = true;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        closed = true;
    }
    if (closed) return again();
    // Exports end as cancelled, each removing what it had written.
    if (ExportSheet::stopEveryExport() > 0) return again();
    // A take being recorded is finished and opens as usual; a countdown's take is thrown away.
    if (!coordinator_.endForTermination()) return again();
    finishEnding(0);
}

void AppDelegate::saveEveryDocument() {
    for (EditorWindow* window : editorWindows()) window->document().saveWithoutThumbnail();
}

void AppDelegate::finishEnding(int status) {
    ending_ = Ending::done;
    saveEveryDocument();
    for (EditorWindow* window : editorWindows()) window->closeQuietly();
    endedWith_ = status;
    QCoreApplication::exit(status);
}

void AppDelegate::reopen() {
    if (EditorWindow* editor = activeEditor()) {
        editor->present(false);
        return;
    }
    coordinator_.showPicker(false);
}

bool AppDelegate::stepPickerAside() {
    if (coordinator_.state() != AppCoordinator::State::picking) return false;
    coordinator_.keepPickerAreas();
    coordinator_.dismissPicker();
    return true;
}

void AppDelegate::showSettings() {
    if (stepPickerAside()) pickerAwayForSettings_ = true;
    const bool firstTime = !settingsWindow_;
    if (firstTime) {
        settingsWindow_ = new SettingsWindow(settings_, programSettingsServices());
        settingsWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
        // Closed, the settings hand back the picker they were opened over (or from).
        new HideWatch(settingsWindow_, [this] {
            if (!std::exchange(pickerAwayForSettings_, false)) return;
            if (coordinator_.state() == AppCoordinator::State::idle) coordinator_.showPicker(false);
        });
    }
    presentCentred(settingsWindow_, firstTime);
}

void AppDelegate::showOnboarding() {
    const bool firstTime = !onboardingWindow_;
    if (firstTime) {
        onboardingWindow_ = new OnboardingWindow(OnboardingChecklist::systemProbes(settings_.defaults()));
        onboardingWindow_->onDone = [this] {
            // The first run offered the microphone "to record your voice": a yes means it records.
            if (!settings_.micID() && microphones) {
                if (const auto mic = OnboardingChecklist::microphoneAfterFirstRun(onboardingWindow_->rows(), microphones()))
                    settings_.setMicID(*mic);
            }
            onboardingWindow_->close();
            // Without a compositing manager the picker's overlay shows a still of the screen:
            // taken once the window has left it and what lay beneath has been drawn again.
            pickerFollows_ = true;
            QTimer::singleShot(compositingAvailable() ? 0 : 300, qApp, [this] {
                pickerFollows_ = false;
                coordinator_.onboardingFinished();
            });
        };
    }
    presentCentred(onboardingWindow_, firstTime);
}

void AppDelegate::showPreviousProjects(QWidget*) {
    if (stepPickerAside()) pickerAwayForProjects_ = true;
    const bool firstTime = !projectsWindow_;
    if (firstTime) {
        projectsWindow_ = new ProjectsWindow;
        projectsWindow_->setAttribute(Qt::WA_DeleteOnClose, false);
        projectsWindow_->onOpen = [this](const std::filesystem::path& package) {
            pickerAwayForProjects_ = false;
            editors_.openProject(package);
        };
        projectsWindow_->onShowInFiles = [this](const std::filesystem::path& package) {
            if (QtEditorDesktop().showInFiles(package)) return;
            const std::string text = noFileManagerText(package);
            logWarning("shell", text);
            QtEditorDialogs(projectsWindow_).showError(text);
        };
        // Closed without opening one, the list hands back the picker it was opened from.
        new HideWatch(projectsWindow_, [this] {
            if (!std::exchange(pickerAwayForProjects_, false)) return;
            if (coordinator_.state() == AppCoordinator::State::idle) coordinator_.showPicker(false);
        });
    }
    std::error_code error;
    std::filesystem::create_directories(settings_.projectsFolderPath(), error);
    projectsWindow_->setProjects(listPreviousProjects(recent_.existing(), settings_.projectsFolderPath()));
    presentCentred(projectsWindow_, firstTime);
}

}  // namespace qm
