#pragma once
// The program's answers to its menus and its tray item: the commands that act on the recording
// flow, the projects and the settings, the quit that waits for a take, and the windows of the
// desktop side (settings, onboarding). One lives for the run of the resident program; an
// editor opened without one (a test) offers only its own commands.
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <optional>

#include "core/capture/capture_devices.hpp"
#include <memory>
#include <vector>

#include "app/settings/onboarding_window.hpp"
#include "app/settings/settings_window.hpp"
#include "app/shell/menu_commands.hpp"

class QWidget;

namespace qm {

class AppCoordinator;
class AppSettings;
class EditorWindow;
class ProjectOpening;
class RecentProjects;

class AppDelegate {
public:
    AppDelegate(AppCoordinator& coordinator, ProjectOpening& editors, AppSettings& settings, RecentProjects& recent);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The delegate of the run; none when the program runs without one.
    static AppDelegate* current();

    AppCoordinator& coordinator() { return coordinator_; }
    AppSettings& settings() { return settings_; }
    RecentProjects& recentProjects() { return recent_; }

    // The editor in front: the one with the focus, else the last opened; none when none is open.
    EditorWindow* activeEditor() const;
    // Every open editor window, in the order they were opened.
    std::vector<EditorWindow*> editorWindows() const;
    // What the menus' rules need now, for the commands acting on `editor`.
    MenuContext menuContext(EditorWindow* editor) const;

    // Runs a command that is not the editor's; `window` is the window whose menu was used
    // (none: the tray). Commands that do not fit now are ignored.
    void perform(MenuCommand command, QWidget* window);
    void openRecent(const std::filesystem::path& package);

    // Quits unless a take is in hand: a recording is finished first (quit again to leave), a
    // countdown's take is thrown away and a finishing take waited for, after which the program
    // quits by itself. An export under way asks first whether to stop it (the default keeps
    // it). Editor windows close first and may keep the program running when asked.
    void quit();
    // What quitting does once allowed; by default closes the editor windows and ends the loop.
    std::function<void()> onQuit;

    // A termination signal (logging out, a closed terminal, Ctrl+C): does what Quit does,
    // without a question. Open questions and menus close unanswered, every open document is
    // saved, exports are cancelled, a take being recorded is finished and kept (it opens as
    // usual), and then every document is saved again and the program ends with status 0. A
    // second signal ends it at once, the documents saved, with status 1.
    void endForSignal(int signal);
    bool ending() const { return ending_ != Ending::no; }
    // The status the program ends with once endForSignal is done; none before. Read before the
    // event loop starts: an ending that came during the launch leaves nothing to run.
    std::optional<int> endedWith() const { return endedWith_; }
    // The microphones on offer, the default input first (for the first run's choice).
    std::function<std::vector<CaptureDeviceInfo>()> microphones;

    // The program was started again while running: the editor in front comes forward, or,
    // with no editor open, the picker shows.
    void reopen();

    // Puts a picker that is up away first, as its overlay would cover the window, and shows it
    // again when the settings close.
    void showSettings();
    void showOnboarding();
    SettingsWindow* settingsWindow() const { return settingsWindow_; }
    OnboardingWindow* onboardingWindow() const { return onboardingWindow_; }

    // Creates the projects folder when missing and opens it in the file manager; says so, over
    // `window`, when no file manager takes it. A picker that is up is put away first.
    void showPreviousProjects(QWidget* window = nullptr);

private:
    // The picker's overlay covers the screen above every ordinary window: a window asked for
    // while the picker is up would open out of sight behind it (and an alert there would hold
    // the picker without being seen), so the picker is put away first, as its Close does.
    // True when a picker was up.
    bool stepPickerAside();
    // One step of endForSignal; it comes back until nothing is under way.
    void continueEnding();
    void exitOnceExportsHaveStopped();
    void saveEveryDocument();
    void finishEnding(int status);

    AppCoordinator& coordinator_;
    ProjectOpening& editors_;
    AppSettings& settings_;
    RecentProjects& recent_;
    QPointer<SettingsWindow> settingsWindow_;
    QPointer<OnboardingWindow> onboardingWindow_;
    bool pickerAwayForSettings_ = false;  // the open settings window put the picker away
    enum class Ending { no, underWay, done } ending_ = Ending::no;
    std::optional<int> endedWith_;
};

}  // namespace qm
