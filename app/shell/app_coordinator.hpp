#pragma once
// The one object that drives every recording: picking a target, the countdown, recording,
// pause, finish, restart and delete, the global hot keys, whether the program is listed in the
// taskbar, and the unattended recording run. It lives on the main thread; windows only read what it publishes and call
// its operations. Every command that does not fit the current state is ignored.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/controls/recording_flow.hpp"
#include "app/controls/recording_services.hpp"
#include "app/shell/capture_take.hpp"
#include "app/shell/video_import.hpp"
#include "core/model/geometry.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/hotkey.hpp"

namespace qm {

class AppCoordinator : public RecordingFlow {
public:
    // The published fields, named to the observers when they change.
    enum class Published { state, elapsed, micLevel, selectedDeviceID, warning, countdownValue, retakeStatus };

    // A part of a project being recorded again.
    struct Retake {
        ProjectPackage package;
        double start = 0;
        double end = 0;
    };

    struct Services {
        ShellPanels& panels;
        ShellScheduler& scheduler;
        InputSessions& inputs;
        AppSettings& settings;
        // Replaces the global hot-key registrations: start/stop and show-picker, or all six.
        std::function<void(bool all)> registerHotkeys;
        // Makes the controller of one take; none when this build cannot record.
        CaptureTakeFactory makeTake;
        // Writes a package's first project; none: the shared settings, presets and brand kits.
        ProjectFinalizer finalize;
    };

    explicit AppCoordinator(Services services);
    ~AppCoordinator() override;
    AppCoordinator(const AppCoordinator&) = delete;
    AppCoordinator& operator=(const AppCoordinator&) = delete;

    // ---- Published -------------------------------------------------------------------------
    State state() const override { return state_; }
    double elapsed() const override { return elapsed_; }
    float micLevel() const override { return micLevel_; }
    const std::optional<std::string>& selectedDeviceID() const override { return selectedDeviceID_; }
    const std::optional<std::string>& warning() const { return warning_; }
    int countdownValue() const override { return countdownValue_; }
    void setObserver(std::function<void(Published)> observer) { observer_ = std::move(observer); }

    const std::optional<CaptureRequest>& lastRequest() const { return lastRequest_; }
    const std::optional<ScreenInfo>& targetScreen() const { return targetScreen_; }
    bool hasTake() const { return capture_ != nullptr; }
    bool autoQuit() const { return autoQuit_; }

    // ---- One take --------------------------------------------------------------------------
    void startRecording(const CaptureTarget& target, std::optional<int> countdown = std::nullopt);
    void prepareCapture(const CaptureRequest& request, int countdown);
    void togglePause() override;
    void finishRecording() override;
    void restartRecording() override;
    void confirmDeleteRecording() override;
    void handleHotkey(HotkeyAction action);
    void updateActivationPolicy();
    // Escape while the countdown's key monitor is installed.
    void escapePressed();

    // The request a take of `target` gets from the current settings.
    CaptureRequest requestFor(const CaptureTarget& target) const;

    // A retake of part of a project; while pending, a cancelled countdown, a failed start or
    // a deleted take reopen that project, and a finished take goes to `onRetakeFinished`.
    void setPendingRetake(std::optional<Retake> retake) { retake_ = std::move(retake); }
    const std::optional<Retake>& pendingRetake() const { return retake_; }
    // Replaces the default join (`finishRetake`) when set.
    std::function<void(const Retake&, const std::optional<ProjectPackage>&)> onRetakeFinished;

    // ---- Retakes -----------------------------------------------------------------------------
    // What a retake asks of the editor windows and the window server. The defaults talk to
    // the program's own editor windows and the X server; tests put stand-ins in their place.
    struct RetakeHooks {
        // True while the window server still shows the recorded window.
        std::function<bool(std::uint32_t windowID)> windowExists;
        // Saves the document of the package's open editor (if any) and closes its window.
        std::function<void(const ProjectPackage&)> saveAndCloseEditor;
        // Pauses the preview of the package's open editor (if any) and closes its window.
        std::function<void(const ProjectPackage&)> pauseAndCloseEditor;
        // Shows a notice in the editor of the package that was just reopened.
        std::function<void(const ProjectPackage&, const std::string&)> setEditorNotice;
        // Has the editor of the package that was just reopened transcribe the new take's part
        // of the recording (source seconds), whose words the splice could not keep.
        std::function<void(const ProjectPackage&, const TimeRange&)> transcribeNewPart;
        // Keeps the program running while its editor is closed for a retake or an undo (true),
        // until the project has reopened (false).
        std::function<void(bool hold)> holdApplication;
        // Shows the retake status while no editor is open (none: hides it).
        std::function<void(const std::optional<std::string>& status)> showStatus;
    };
    RetakeHooks retakeHooks;

    // The coordinator of the running program, for the editor's retake sheet and undo; null
    // when there is none.
    static AppCoordinator* shared();

    // Records the part [range.start, range.end) (source seconds) of the package's recording
    // again. Acts only while idle or picking.
    void startRetake(const ProjectPackage& package, const TimeRange& range);
    // Joins a finished take into the retaken package and reopens it with a notice; without a
    // take (too short to keep) reopens it unchanged. A failed join keeps the take as its own
    // project.
    void finishRetake(const std::optional<ProjectPackage>& take, const ProjectPackage& package, double start,
                      double end);
    // Closes the package's editor, puts the recording from before the last retake back and
    // reopens the project with a notice.
    void undoRetake(const ProjectPackage& package);
    // "Joining the new take…" while a take is being joined.
    const std::optional<std::string>& retakeStatus() const { return retakeStatus_; }

    // ---- Picking and inputs ----------------------------------------------------------------
    void showPicker(bool force);
    void dismissPicker() override;
    // The areas dragged on the overlay come back when the picker shows again.
    void keepPickerAreas() { s_.panels.keepOverlayAreas(); }
    // The first-run window is done: onboarding counts as done, and the picker follows only
    // when the screen can be recorded (else it would bring the first-run window back).
    void onboardingFinished();
    void beginSelection(RecordingMode mode) override;
    void selectDevice(const std::string& deviceID);
    void recordFromPicker() override;
    void quickRecord();
    void startSelectedInputs() override;
    void updateCameraPreview() override;
    // The selection overlay's choice of a target on a screen.
    void overlaySelected(const CaptureTarget& target, const ScreenInfo& screen);

    // ---- Quitting --------------------------------------------------------------------------
    // Asked before the program quits. True: quit now. False: not now; a take being recorded
    // is finished (quit again to leave), while a countdown's take is thrown away and a
    // finishing take is waited for, after which the program quits by itself.
    bool shouldTerminate();
    // The program is to end without a question (a termination signal): what is under way ends
    // as a quit ends it, except that a take being recorded is finished and kept without a second
    // quit, and no picker or alert is shown on the way. True once nothing is under way (idle);
    // until then the caller asks again. An unattended run then reports its take and quits on
    // its own; one not yet started does not start.
    bool endForTermination();

    // ---- The unattended recording run -------------------------------------------------------
    // Records the first screen whole, or its area (100, 100, 800 x 500) when `target` is
    // "area", without a countdown, finishes `seconds` after the take's first frame, prints one line with the
    // package and quits. Never shows an alert: why a take failed goes to standard error, and
    // standard output gets one line a run.
    void autoRecord(double seconds, const std::string& target);
    // Whether the run can record for `seconds`: a finite count above 0, at most 10^9.
    static bool isUsableWait(double seconds);
    // What the unattended run says when the screen cannot be recorded in this session.
    static constexpr const char* noScreenAccessText =
        "There is no screen to record: --auto-record needs an X11 session (DISPLAY) or a Wayland desktop with "
        "its screen-cast portal.";
    // `stoppedEarly`: the take had to stop before its time (a lost stream, a full disk); the
    // run then fails although the package is kept.
    void autoRecordFinished(const std::optional<ProjectPackage>& package, bool stoppedEarly = false);

    // ---- Interrupted recordings ------------------------------------------------------------
    // Offers each interrupted package (one modal question each), then forgets the leftover
    // path of an ended take. `then` gets each package whose recovery succeeded.
    void offerRecovery(std::function<void(const ProjectPackage&)> then);

    // ---- Launch ------------------------------------------------------------------------------
    // The coordinator's part of the launch: the two idle hot keys, then, unless this is an
    // automation run, the offer to recover interrupted takes (`open` gets each recovered one).
    void runLaunchTasks(bool automationRun, std::function<void(const ProjectPackage&)> open);

    // ---- Importing a video -----------------------------------------------------------------
    // Makes a package of the video in the projects folder off the main thread, then opens it,
    // or shows why it could not be made.
    void importVideo(const std::filesystem::path& video);

private:
    struct Countdown;

    // Begins the line the unattended run prints when a take fails.
    static constexpr const char* autoRecordErrorTag = "AUTO_RECORD_ERROR: ";

    void publish(Published field);
    void setState(State state);
    // Asks before a take longer than 10 s is thrown away; true: go ahead.
    bool confirmDiscardingTake(const AlertContent& question);
    void captureFailed(const std::string& message);
    void runCountdown(const std::shared_ptr<CaptureTake>& take, int countdown);
    void countdownTick();
    void endCountdown();
    void cancelCountdownTask();
    void afterCountdownCancelled();
    void beginRecording(const std::shared_ptr<CaptureTake>& take);
    void tearDownRecordingControls();
    void completeTake(const std::optional<ProjectPackage>& package);
    void reopenRetakeOrShowPicker();
    // Opens the retaken project again once the current event is over (with a notice), and
    // lets the program end with its last window again.
    void reopenAfterRetake(const ProjectPackage& package, const std::optional<std::string>& notice = std::nullopt,
                           const std::optional<TimeRange>& newPart = std::nullopt);
    void refreshElapsed();
    void quitIfPending();
    void finalize(const ProjectPackage& package, const RecordingManifest& manifest, const std::string& name);
    std::function<void()> guarded(std::function<void()> work);
    std::function<void(const ProjectPackage&)> guardedOpen(std::function<void(const ProjectPackage&)> open);

    Services s_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::function<void(Published)> observer_;

    State state_ = State::idle;
    double elapsed_ = 0;
    float micLevel_ = 0;
    std::optional<std::string> selectedDeviceID_;
    std::optional<std::string> warning_;
    int countdownValue_ = 0;

    std::shared_ptr<CaptureTake> capture_;
    std::unique_ptr<Countdown> countdown_;
    std::optional<ShellScheduler::TimerID> ticker_;
    std::optional<CaptureRequest> lastRequest_;
    bool escMonitor_ = false;
    std::optional<ScreenInfo> targetScreen_;
    std::optional<Retake> retake_;
    std::optional<std::string> retakeStatus_;
    bool countdownCancelled_ = false;
    bool autoQuit_ = false;
    std::optional<double> autoRecordLength_;  // the unattended take's seconds, until it begins
    bool selectionOverlayUp_ = false;
    bool pickerCreated_ = false;
    bool cameraBubbleCreated_ = false;
    // A capture warning that arrived before the recording controls were shown.
    std::optional<std::string> heldWarning_;
    std::optional<ActivationPolicy> policy_;
    // A quit waits for the take in hand to be thrown away or finished.
    bool quitPending_ = false;
    // The program is ending (endForTermination): it quits by itself once nothing is under way.
    bool ending_ = false;
};

}  // namespace qm
