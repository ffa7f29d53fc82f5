#pragma once
// The recording flow's services in the running program: Qt timers and thread pool, modal
// message boxes, the screens Qt knows, the freedesktop Trash and standard output. Windows of
// the recording controls that do not exist yet are left out quietly.
#include <QObject>

#include <functional>
#include <map>
#include <memory>

#include "app/controls/recording_services.hpp"
#include "app/editor/project_opener.hpp"

class QTimer;

namespace qm {

class QtShellScheduler : public ShellScheduler {
public:
    QtShellScheduler();
    ~QtShellScheduler() override;
    TimerID after(double seconds, std::function<void()> work) override;
    TimerID every(double seconds, std::function<void()> work) override;
    void cancel(TimerID timer) override;
    HostTime now() override { return hostClockNow(); }
    void runInBackground(std::function<void()> work, std::function<void()> then) override;

    // Background work handed over whose main-thread part has not run yet.
    int pendingBackground() const { return *pending_; }

private:
    TimerID start(double seconds, bool repeat, std::function<void()> work);

    std::unique_ptr<QObject> context_;
    std::map<TimerID, QTimer*> timers_;
    TimerID next_ = 1;
    std::shared_ptr<int> pending_ = std::make_shared<int>(0);
};

class QtShellPanels : public ShellPanels {
public:
    // Called for each project to open; the editor window comes with the editor.
    std::function<void(const ProjectPackage&)> onOpenProject;
    // The desktop side's windows: the onboarding checklist and the tray item.
    std::function<void()> onShowOnboarding;
    std::function<void()> onRefreshStatusItem;
    // The editors: the last one opened, which takes a finished take's notice; none when none is
    // open.
    std::function<OpenEditor*()> lastEditor;

    bool screenCaptureAccess() override;
    std::string screenCaptureMissing() override;
    void showOnboarding() override {
        if (onShowOnboarding) onShowOnboarding();
    }
    void showPickerBar() override {}
    void hidePickerBar() override {}
    void beginSelectionOverlay(RecordingMode) override {}
    void closeSelectionOverlay() override {}
    bool confirmOverlayArea() override { return false; }
    void showCountdown(const std::optional<ScreenInfo>&) override {}
    void hideCountdown() override {}
    void installEscapeMonitor() override {}
    void removeEscapeMonitor() override {}
    void showRecordingControls(const std::optional<ScreenInfo>&) override {}
    void hideRecordingControls() override {}
    void setRecordingControlsWarning(const std::string&) override {}
    void showFlagMark() override {}
    void showCameraBubble() override {}
    void hideCameraBubble() override {}
    void startPrompterIfVisible() override {}
    void togglePrompter() override {}
    int runAlert(const AlertContent& alert) override;
    void openProject(const ProjectPackage& package) override;
    bool hasOpenEditor() const override { return lastEditor && lastEditor(); }
    void setLastEditorNotice(const std::string& text) override {
        if (OpenEditor* editor = lastEditor ? lastEditor() : nullptr) editor->setNotice(text);
    }
    void activate() override {}
    void activateOwnerOfWindow(std::uint32_t windowID) override;
    // Accessory: the program's windows leave the taskbar (the manager's skip-taskbar state).
    void setActivationPolicy(ActivationPolicy policy) override;
    void refreshStatusItem() override {
        if (onRefreshStatusItem) onRefreshStatusItem();
    }
    std::vector<ScreenInfo> screens() override;
    std::optional<ScreenInfo> screenUnderPointer() override;
    std::optional<ScreenInfo> mainScreen() override;
    bool moveToTrash(const std::filesystem::path& path) override;
    void printLine(std::string_view tag, std::string_view text) override;
    void printReason(std::string_view text) override;
    void terminate(int exitCode) override;

private:
    std::optional<bool> access_;
};

// No microphone and no camera: for tests and runs that must not touch the devices.
class NoInputSessions : public InputSessions {
public:
    std::vector<CaptureDeviceInfo> microphones() override { return {}; }
    std::vector<CaptureDeviceInfo> cameras() override { return {}; }
    bool requestMicrophoneAccess() override { return true; }
    bool requestCameraAccess() override { return true; }
    void startMicrophone(const std::string&) override {}
    void stopMicrophone() override {}
    void startCamera(const std::string&) override {}
    void stopCamera() override {}
    bool cameraRunning() const override { return false; }
};

}  // namespace qm
