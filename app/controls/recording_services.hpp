#pragma once
// What the recording flow needs of the desktop, the windows and the devices, as narrow
// interfaces: the program backs them with Qt, X11 and the capture layers; tests with fakes.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/controls/capture_types.hpp"
#include "core/capture/capture_devices.hpp"
#include "core/model/geometry.hpp"
#include "core/package/project_package.hpp"

namespace qm {

// One screen: its frame in global coordinates and its display number, when it has one.
struct ScreenInfo {
    std::optional<std::uint32_t> displayID;
    Rect2 frame;
    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

// A modal question or notice: a title, an optional text and its buttons in order (none: one
// "OK"). The answer is the index of the button chosen.
struct AlertContent {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
    bool firstIsDestructive = false;
    // The alert window's title bar; empty: the title. A title that is a whole sentence gets
    // a short one, so the bar does not cut it off.
    std::string windowTitle;
    friend bool operator==(const AlertContent&, const AlertContent&) = default;
};

enum class ActivationPolicy { regular, accessory };

// The windows and the desktop.
class ShellPanels {
public:
    virtual ~ShellPanels() = default;

    // Whether the screen can be captured in this session (an X display is reachable).
    virtual bool screenCaptureAccess() = 0;
    // What the user has to do when the screen cannot be captured; empty when nothing is known.
    virtual std::string screenCaptureMissing() { return {}; }
    virtual void showOnboarding() = 0;

    virtual void showPickerBar() = 0;
    virtual void hidePickerBar() = 0;
    // One selection-overlay panel per screen for the mode; its choice comes back through
    // AppCoordinator::overlaySelected, its cancel through AppCoordinator::dismissPicker.
    virtual void beginSelectionOverlay(RecordingMode mode) = 0;
    virtual void closeSelectionOverlay() = 0;
    // Makes the overlay confirm its selected area (reported through overlaySelected); false
    // when no area is selected.
    virtual bool confirmOverlayArea() = 0;

    virtual void showCountdown(const std::optional<ScreenInfo>& screen) = 0;
    virtual void hideCountdown() = 0;
    // While installed, Escape reaches AppCoordinator::escapePressed and is swallowed.
    virtual void installEscapeMonitor() = 0;
    virtual void removeEscapeMonitor() = 0;

    virtual void showRecordingControls(const std::optional<ScreenInfo>& screen) = 0;
    virtual void hideRecordingControls() = 0;
    virtual void setRecordingControlsWarning(const std::string& message) = 0;
    virtual void showFlagMark() = 0;

    virtual void showCameraBubble() = 0;
    virtual void hideCameraBubble() = 0;

    // The speaker notes: start the prompter when the notes are up; toggle it by hot key.
    virtual void startPrompterIfVisible() = 0;
    virtual void togglePrompter() = 0;

    // Shown modally; answers the index of the chosen button.
    virtual int runAlert(const AlertContent& alert) = 0;

    // Opens the package in an editor (or reports why it could not).
    virtual void openProject(const ProjectPackage& package) = 0;
    virtual bool hasOpenEditor() const = 0;
    virtual void setLastEditorNotice(const std::string& notice) = 0;

    virtual void activate() = 0;
    virtual void activateOwnerOfWindow(std::uint32_t windowID) = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual void refreshStatusItem() = 0;

    // Screens in the platform's order, the one under the pointer and the main one.
    virtual std::vector<ScreenInfo> screens() = 0;
    virtual std::optional<ScreenInfo> screenUnderPointer() = 0;
    virtual std::optional<ScreenInfo> mainScreen() = 0;

    // Moves a file or folder to the user's Trash; false when that failed.
    virtual bool moveToTrash(const std::filesystem::path& path) = 0;

    // One machine-readable line on standard output (made safe and flushed).
    virtual void printLine(std::string_view tag, std::string_view text) = 0;
    // A sentence for whoever started the program from a terminal, on standard error, so the
    // machine-readable lines on standard output stay one a run.
    virtual void printReason(std::string_view text) = 0;
    // Ends the program with an exit status, through the event loop's normal end.
    virtual void terminate(int exitCode) = 0;
};

// Time and where work runs.
class ShellScheduler {
public:
    virtual ~ShellScheduler() = default;
    using TimerID = int;
    // Runs `work` once on the main thread after `seconds`.
    virtual TimerID after(double seconds, std::function<void()> work) = 0;
    // Runs `work` on the main thread every `seconds` until cancelled.
    virtual TimerID every(double seconds, std::function<void()> work) = 0;
    virtual void cancel(TimerID timer) = 0;
    // The host clock's current time, as the recording clock reads it.
    virtual HostTime now() = 0;
    // Runs `work` off the main thread, then `then` on the main thread.
    virtual void runInBackground(std::function<void()> work, std::function<void()> then) = 0;
};

// The microphone and camera the picker shows, shared with every take.
class InputSessions {
public:
    virtual ~InputSessions() = default;
    virtual std::vector<CaptureDeviceInfo> microphones() = 0;
    virtual std::vector<CaptureDeviceInfo> cameras() = 0;
    virtual bool requestMicrophoneAccess() = 0;
    virtual bool requestCameraAccess() = 0;
    // Throw on failure.
    virtual void startMicrophone(const std::string& deviceID) = 0;
    virtual void stopMicrophone() = 0;
    virtual void startCamera(const std::string& deviceID) = 0;
    virtual void stopCamera() = 0;
    virtual bool cameraRunning() const = 0;
    // Called on the main thread with each microphone level.
    std::function<void(float)> onLevel;
};

}  // namespace qm
