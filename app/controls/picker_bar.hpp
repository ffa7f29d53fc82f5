#pragma once
// The picker bar: a hint line over a dock of controls — Close, the four targets, the camera,
// microphone, system-audio and options menus, and Record. Every choice goes straight into
// the settings or to the coordinator; the bar keeps only the lists it offers.
#include <QToolButton>

#include <functional>
#include <vector>

#include "app/controls/floating_panel.hpp"
#include "app/controls/picker_model.hpp"

class QLabel;
class QMenu;

namespace qm {

class DockLabel;

class RecordingFlow;
class InputSessions;

class PickerBar : public FloatingPanel {
public:
    PickerBar(RecordingFlow& flow, AppSettings& settings, InputSessions& inputs);
    ~PickerBar() override;

    // Reloads the lists, re-measures and centres the bar 6 px above the bottom of `screen`.
    void present(const QRect& screenGeometry);
    // Follows the settings and the coordinator's published state.
    void refresh();

    QMenu* menuFor(const QString& name) const;
    QToolButton* buttonFor(const QString& name) const;

    // Runs an item of a menu, as a click on it does.
    void chooseCamera(const std::string& value);
    void chooseMicrophone(const std::string& value);
    void chooseSystemAudio(const std::string& value);
    void chooseOption(const std::string& value);

    std::function<void(const WindowEntry&)> onRecordWindow;
    // The "Speaker notes" option: opens or closes the notes window.
    std::function<void()> onToggleSpeakerNotes;
    // The "Settings…" option: opens the settings window.
    std::function<void()> onShowSettings;
    // The "Previous projects" option: shows the projects folder.
    std::function<void()> onShowProjects;
    std::function<std::vector<WindowEntry>()> windowList;
    // The running applications whose sound can be chosen, sorted by name.
    std::function<std::vector<RunningApp>()> runningApps;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void setHovered(std::optional<std::string> text);
    // After a menu of `button` closed: unless the pointer is still on it, it is left.
    void forgetHoverUnlessPointed(QToolButton* button);
    void rebuildMenus();

    RecordingFlow& flow_;
    AppSettings& settings_;
    InputSessions& inputs_;
    int observer_ = 0;
    std::vector<CaptureDeviceInfo> cameras_;
    std::vector<CaptureDeviceInfo> mics_;
    std::vector<RunningApp> runningApps_;
    std::optional<std::string> hovered_;
    std::optional<QString> hoveredInput_;  // the camera, mic or audio button under the pointer
    std::string inputHoverText(const QString& name) const;
    DockLabel* hint_ = nullptr;
    std::vector<std::pair<QString, QToolButton*>> buttons_;
    std::vector<std::pair<QString, QMenu*>> menus_;
};

}  // namespace qm
