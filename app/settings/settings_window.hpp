#pragma once
// The settings window: the main menu over five tabs (General, Recording, Editing, Shortcuts,
// AI) whose controls write straight into the settings store. There is no apply step; every
// control shows the store's value whenever it changes, whoever changed it.
#include <QMainWindow>

#include <functional>

#include "app/controls/permission_requests.hpp"
#include "app/settings/wayland_input_consent.hpp"
#include "app/settings/shortcuts_pane.hpp"

class QComboBox;
class QLabel;
class QMenuBar;
class QPushButton;
class QSlider;
class QTabWidget;

namespace qm {

class AppSettings;
class ToggleSwitch;

struct SettingsWindowServices {
    HotkeyRegistration hotkeys;
    // The program re-evaluates whether it shows in the taskbar.
    std::function<void()> updateActivationPolicy;
    // Asks for a folder; none when cancelled.
    std::function<std::optional<std::string>(const std::string& current)> chooseFolder;
    // Tells the person something went wrong, in a sentence (an alert).
    std::function<void(const std::string& message)> tell;
    PermissionProbes probes;
    // The screen is recorded through the Wayland desktop's portal (null: it is not).
    std::function<bool()> wayland;
    // The program's windows run under XWayland, where it knows their places and leaves them
    // out of a Wayland recording as on X11 (null: they do not).
    std::function<bool()> ownWindowsUnderXWayland;
    // The desktop's portal binds global shortcuts (null: it does not).
    std::function<bool()> portalShortcuts;
    // The desktop shows a tray, where the program's menu is (null: it does not).
    std::function<bool()> trayAvailable;
    // Whether Wayland takes get clicks and keys (null: the row is not shown).
    std::shared_ptr<WaylandInputConsent> waylandInput;
    // Puts the program's main menu into the window's menu bar; none: the window has no menu.
    std::function<void(QMenuBar*)> addMainMenu;
};

class SettingsWindow : public QMainWindow {
public:
    SettingsWindow(AppSettings& settings, SettingsWindowServices services, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    QTabWidget* tabs() const { return tabs_; }
    ShortcutsPane* shortcutsPane() const { return shortcuts_; }
    // Shows the store's current values in every control.
    void refresh();

    // The projects-folder button's action.
    void chooseProjectsFolder();
    // Writes false under both AI consent keys.
    void resetConsents();

    // The control bound to a setting, by its key ("countdown", "defaultZoomLevel", ...).
    QWidget* control(const std::string& key) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeGeneral();
    QWidget* makeRecording();
    QWidget* makeEditing();
    QWidget* makeAI();
    ToggleSwitch* toggle(const std::string& key, std::function<bool()> get, std::function<void(bool)> set);
    void refreshAccessibility();
    QWidget* makeWaylandInputRow();
    void refreshWaylandInput();
    void actOnWaylandInput();

    AppSettings& settings_;
    SettingsWindowServices services_;
    int observer_ = 0;
    bool refreshQueued_ = false;
    QTabWidget* tabs_ = nullptr;
    ShortcutsPane* shortcuts_ = nullptr;
    std::map<std::string, QWidget*> controls_;
    std::vector<std::function<void()>> refreshers_;
    QLabel* folderLabel_ = nullptr;
    QLabel* accessibilityText_ = nullptr;
    QPushButton* accessibilityButton_ = nullptr;
    QLabel* zoomValue_ = nullptr;
    QLabel* waylandInputText_ = nullptr;
    QPushButton* waylandInputButton_ = nullptr;
};

}  // namespace qm
