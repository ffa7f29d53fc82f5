// The coordinator and its takes: starting one through the countdown, pause, finish, restart
// and delete, the hot keys and quitting. The picker, the other ways to a project and retakes
// are in the app_coordinator_*.cpp files beside it.
#include "app/shell/app_coordinator.hpp"

#include <utility>

#include "app/shell/retake_editors.hpp"

namespace qm {

// The countdown of one take: from the controller's start to the begin (or the cancel).
struct AppCoordinator::Countdown {
    std::shared_ptr<CaptureTake> take;
    int seconds = 0;
    bool started = false;        // the controller's start has come back
    bool taskCancelled = false;  // the countdown was cancelled (start/stop hot key or Escape)
    bool looping = false;        // the panel is up and the one-second steps run
    std::optional<ShellScheduler::TimerID> timer;
};

namespace {

constexpr const char* tooShortTitle = "That take was too short to keep.";

std::string messageOf(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "An unknown error occurred.";
}

}  // namespace

AppCoordinator::AppCoordinator(Services services) : s_(std::move(services)) {
    retakeHooks = defaultRetakeHooks();
    setSharedCoordinator(this);
    std::weak_ptr<bool> alive = alive_;
    s_.inputs.onLevel = [this, alive](float level) {
        if (alive.expired()) return;
        micLevel_ = level;
        publish(Published::micLevel);
    };
}

AppCoordinator::~AppCoordinator() {
    clearSharedCoordinator(this);
    s_.inputs.onLevel = nullptr;
    if (ticker_) s_.scheduler.cancel(*ticker_);
    if (countdown_ && countdown_->timer) s_.scheduler.cancel(*countdown_->timer);
    if (capture_) {
        capture_->onWarning = nullptr;
        capture_->onMustFinish = nullptr;
    }
}

std::function<void()> AppCoordinator::guarded(std::function<void()> work) {
    std::weak_ptr<bool> alive = alive_;
    return [alive, work = std::move(work)] {
        if (!alive.expired()) work();
    };
}

void AppCoordinator::publish(Published field) {
    if (observer_) observer_(field);
}

void AppCoordinator::setState(State state) {
    if (state_ == state) return;
    state_ = state;
    publish(Published::state);
    s_.panels.refreshStatusItem();
}

CaptureRequest AppCoordinator::requestFor(const CaptureTarget& target) const {
    const AppSettings& a = s_.settings;
    CaptureRequest request;
    request.target = target;
    request.cameraID = a.cameraID();
    request.micID = a.micID();
    request.systemAudio = a.systemAudio();
    request.hideDesktopIcons = a.hideDesktopIcons();
    request.frameRate = static_cast<int>(a.frameRate());
    request.preferHEVC = a.useHEVC();
    request.captureKeystrokes = a.captureKeystrokes();
    request.logOnlyShortcuts = a.logOnlyShortcuts();
    request.captureElements = a.captureClickedElements();
    request.showOwnWindows = a.showSelfInRecordings();
    return request;
}

// ---- Starting a take -------------------------------------------------------------------------

void AppCoordinator::startRecording(const CaptureTarget& target, std::optional<int> countdown) {
    if (state_ != State::idle && state_ != State::picking) return;
    if (!s_.panels.screenCaptureAccess()) {
        if (autoQuit_) {
            s_.panels.printLine(autoRecordErrorTag, noScreenAccessText);
            if (const std::string missing = s_.panels.screenCaptureMissing(); !missing.empty())
                s_.panels.printReason(missing);
            autoRecordFinished(std::nullopt);
        } else {
            s_.panels.showOnboarding();
        }
        return;
    }
    if (selectionOverlayUp_) {
        s_.panels.closeSelectionOverlay();
        selectionOverlayUp_ = false;
    }
    if (pickerCreated_) s_.panels.hidePickerBar();
    const CaptureRequest request = requestFor(target);
    lastRequest_ = request;
    const int seconds = countdown ? *countdown : static_cast<int>(s_.settings.countdown());
    prepareCapture(request, seconds);
}

void AppCoordinator::prepareCapture(const CaptureRequest& request, int countdown) {
    setState(State::countdown);
    updateActivationPolicy();
    std::shared_ptr<CaptureTake> take;
    try {
        if (!s_.makeTake) throw CaptureError::noContent("Recording is not available yet.");
        take = s_.makeTake(request);
        if (!take) throw CaptureError::noContent("Recording is not available yet.");
    } catch (...) {
        captureFailed(messageOf(std::current_exception()));
        return;
    }
    capture_ = take;
    heldWarning_.reset();
    std::weak_ptr<bool> alive = alive_;
    take->onWarning = [this, alive](const std::string& message) {
        if (alive.expired()) return;
        if (state_ == State::recording || state_ == State::paused) {
            s_.panels.setRecordingControlsWarning(message);
        } else {
            heldWarning_ = message;
        }
    };
    take->onMustFinish = [this, alive](const std::string& message) {
        if (alive.expired()) return;
        warning_ = message;
        publish(Published::warning);
        finishRecording();
    };
    runCountdown(take, countdown);
}

void AppCoordinator::runCountdown(const std::shared_ptr<CaptureTake>& take, int seconds) {
    countdown_ = std::make_unique<Countdown>();
    countdown_->take = take;
    countdown_->seconds = seconds;
    Countdown* run = countdown_.get();
    take->start([this, alive = std::weak_ptr<bool>(alive_), take, run](std::exception_ptr error) {
        if (alive.expired() || countdown_.get() != run) return;
        run->started = true;
        if (error) {
            countdown_.reset();
            capture_.reset();
            const std::string message = messageOf(error);
            take->cancel(guarded([this, message] { captureFailed(message); }));
            return;
        }
        if (run->seconds < 1 || run->taskCancelled) {
            // No countdown to show, or it was cancelled while the capture started: a quit or
            // Escape throws the take away, the start/stop hot key begins at once.
            endCountdown();
            return;
        }
        s_.panels.showCountdown(targetScreen_);
        s_.panels.activate();
        s_.panels.installEscapeMonitor();
        escMonitor_ = true;
        run->looping = true;
        countdownValue_ = run->seconds;
        publish(Published::countdownValue);
        run->timer = s_.scheduler.after(1.0, guarded([this] { countdownTick(); }));
    });
}

void AppCoordinator::countdownTick() {
    if (!countdown_) return;
    countdown_->timer.reset();
    if (countdown_->taskCancelled || countdownValue_ < 2) {
        endCountdown();
        return;
    }
    --countdownValue_;
    publish(Published::countdownValue);
    countdown_->timer = s_.scheduler.after(1.0, guarded([this] { countdownTick(); }));
}

void AppCoordinator::cancelCountdownTask() {
    if (!countdown_ || countdown_->taskCancelled) return;
    countdown_->taskCancelled = true;
    // A cancelled sleep ends at once; before the start has come back, the start's answer ends it.
    if (countdown_->looping) {
        if (countdown_->timer) s_.scheduler.cancel(*countdown_->timer);
        countdown_->timer.reset();
        endCountdown();
    }
}

void AppCoordinator::endCountdown() {
    std::unique_ptr<Countdown> run = std::move(countdown_);
    if (!run) return;
    if (run->looping) s_.panels.hideCountdown();
    if (escMonitor_) {
        s_.panels.removeEscapeMonitor();
        escMonitor_ = false;
    }
    if (countdownCancelled_ || quitPending_) {
        countdownCancelled_ = false;
        capture_.reset();
        run->take->cancel(guarded([this] { afterCountdownCancelled(); }));
        return;
    }
    beginRecording(run->take);
}

void AppCoordinator::afterCountdownCancelled() {
    setState(State::idle);
    if (quitPending_) {
        // An unattended run says it has no take, and quits.
        if (autoQuit_) autoRecordFinished(std::nullopt);
        quitIfPending();
        return;
    }
    reopenRetakeOrShowPicker();
}

void AppCoordinator::reopenRetakeOrShowPicker() {
    if (retake_) {
        const ProjectPackage package = retake_->package;
        retake_.reset();
        reopenAfterRetake(package);
    } else {
        showPicker(false);
    }
}

void AppCoordinator::escapePressed() {
    if (!escMonitor_ || !countdown_) return;
    countdownCancelled_ = true;
    cancelCountdownTask();
}

void AppCoordinator::beginRecording(const std::shared_ptr<CaptureTake>& take) {
    take->begin();
    setState(State::recording);
    elapsed_ = 0;
    publish(Published::elapsed);
    if (s_.registerHotkeys) s_.registerHotkeys(true);
    s_.panels.showRecordingControls(targetScreen_ ? targetScreen_ : s_.panels.mainScreen());
    if (heldWarning_) {
        s_.panels.setRecordingControlsWarning(*heldWarning_);
        heldWarning_.reset();
    }
    if (const auto* window = std::get_if<CaptureTarget::Window>(&take->request().target.value)) {
        s_.panels.activateOwnerOfWindow(window->windowID);
    }
    s_.panels.startPrompterIfVisible();
    ticker_ = s_.scheduler.every(0.2, guarded([this] { refreshElapsed(); }));
    s_.panels.refreshStatusItem();
    if (autoQuit_ && autoRecordLength_) {
        s_.scheduler.after(*std::exchange(autoRecordLength_, std::nullopt), guarded([this] { finishRecording(); }));
    }
}

void AppCoordinator::refreshElapsed() {
    if (!capture_) return;
    elapsed_ = capture_->clock().elapsedAt(s_.scheduler.now());
    publish(Published::elapsed);
}

// ---- Pause, finish, restart, delete ---------------------------------------------------------

void AppCoordinator::togglePause() {
    if (state_ == State::paused) {
        if (capture_) {
            if (auto at = capture_->clock().resumeAt(s_.scheduler.now())) capture_->appendLatestFrame(*at);
        }
        setState(State::recording);
    } else if (state_ == State::recording) {
        if (capture_) capture_->clock().pauseAt(s_.scheduler.now());
        setState(State::paused);
    } else {
        return;
    }
    s_.panels.refreshStatusItem();
}

void AppCoordinator::tearDownRecordingControls() {
    if (ticker_) s_.scheduler.cancel(*ticker_);
    ticker_.reset();
    s_.panels.hideRecordingControls();
    if (s_.registerHotkeys) s_.registerHotkeys(false);
}

void AppCoordinator::finishRecording() {
    if ((state_ != State::recording && state_ != State::paused) || !capture_) return;
    setState(State::finalizing);
    tearDownRecordingControls();
    s_.panels.refreshStatusItem();
    std::shared_ptr<CaptureTake> take = capture_;
    take->stop([this, alive = std::weak_ptr<bool>(alive_), take](std::optional<ProjectPackage> package) {
        if (alive.expired()) return;
        completeTake(package);
    });
}

void AppCoordinator::completeTake(const std::optional<ProjectPackage>& package) {
    bool stoppedEarly = false;
    capture_.reset();
    s_.panels.hideCameraBubble();
    s_.inputs.stopCamera();
    s_.inputs.stopMicrophone();
    setState(State::idle);
    s_.panels.refreshStatusItem();
    if (retake_) {
        const Retake retake = *retake_;
        retake_.reset();
        if (onRetakeFinished) {
            onRetakeFinished(retake, package);
        } else {
            finishRetake(package, retake.package, retake.start, retake.end);
        }
        quitIfPending();
        return;
    }
    if (!package) {
        // A take that had to stop (a full disk, a failed writer) says why; it was not too short.
        const std::string title = warning_ ? *warning_ : std::string(tooShortTitle);
        warning_.reset();
        publish(Published::warning);
        if (autoQuit_) {
            s_.panels.printReason(title);
        } else if (!quitPending_) {
            s_.panels.runAlert({title, "", {}});
            showPicker(false);
        }
    } else {
        s_.panels.openProject(*package);
        if (warning_) {
            const std::string notice = *warning_;
            warning_.reset();
            publish(Published::warning);
            if (s_.panels.hasOpenEditor()) s_.panels.setLastEditorNotice(notice);
            // An unattended take that had to stop early is kept, and the run says why and fails.
            if (autoQuit_) {
                s_.panels.printReason(notice);
                stoppedEarly = true;
            }
        }
    }
    autoRecordFinished(package, stoppedEarly);
    quitIfPending();
}

void AppCoordinator::restartRecording() {
    if ((state_ != State::recording && state_ != State::paused) || !capture_ || !lastRequest_) return;
    // Restart asks nothing: what was recorded moves to the Trash, where it can be put back
    // (and stays where it was when no Trash takes it), so nothing is lost on one click.
    tearDownRecordingControls();
    setState(State::finalizing);
    std::shared_ptr<CaptureTake> take = std::move(capture_);
    take->cancel(guarded([this, take] {
        setState(State::idle);
        if (quitPending_) {
            quitIfPending();
            return;
        }
        prepareCapture(*lastRequest_, static_cast<int>(s_.settings.countdown()));
    }));
}

bool AppCoordinator::confirmDiscardingTake(const AlertContent& question) {
    refreshElapsed();
    if (elapsed_ <= 10.0) return true;
    const CaptureTake* asked = capture_.get();
    s_.panels.activate();
    if (s_.panels.runAlert(question) != 0) return false;
    // Another command may have ended the take while the question was up.
    return (state_ == State::recording || state_ == State::paused) && capture_.get() == asked;
}

void AppCoordinator::confirmDeleteRecording() {
    if ((state_ != State::recording && state_ != State::paused) || !capture_) return;
    if (!confirmDiscardingTake({"Delete this recording?", "It moves to the Trash.", {"Delete", "Keep Recording"}, true}))
        return;
    tearDownRecordingControls();
    setState(State::finalizing);
    std::shared_ptr<CaptureTake> take = std::move(capture_);
    take->cancel(guarded([this, take] {
        setState(State::idle);
        s_.panels.refreshStatusItem();
        if (quitPending_) {
            quitIfPending();
            return;
        }
        reopenRetakeOrShowPicker();
    }));
}

void AppCoordinator::captureFailed(const std::string& message) {
    setState(State::idle);
    capture_.reset();
    countdown_.reset();
    const bool retaking = retake_.has_value();
    if (retaking) {
        const ProjectPackage package = retake_->package;
        retake_.reset();
        reopenAfterRetake(package);
    }
    updateActivationPolicy();
    s_.panels.refreshStatusItem();
    if (autoQuit_) {
        // An unattended run never waits on a window: the sentence is printed instead.
        s_.panels.printReason(message);
    } else if (!quitPending_) {
        s_.panels.activate();
        s_.panels.runAlert({"Recording couldn't start", message, {}});
        // Back where the take was asked for, to choose again or change the settings that
        // stopped it; without a tray nothing else of the program would be left on screen.
        if (!retaking) showPicker(false);
    }
    autoRecordFinished(std::nullopt);
    quitIfPending();
}

// ---- Hot keys and the taskbar ------------------------------------------------------------------

void AppCoordinator::handleHotkey(HotkeyAction action) {
    switch (action) {
    case HotkeyAction::startStop:
        switch (state_) {
        case State::countdown: cancelCountdownTask(); break;
        case State::recording:
        case State::paused: finishRecording(); break;
        case State::finalizing: break;
        case State::idle:
        case State::picking: quickRecord(); break;
        }
        break;
    case HotkeyAction::showPicker: showPicker(false); break;
    case HotkeyAction::pauseResume: togglePause(); break;
    case HotkeyAction::restart: restartRecording(); break;
    case HotkeyAction::flag:
        if ((state_ == State::recording || state_ == State::paused) && capture_) {
            capture_->addFlag();
            s_.panels.showFlagMark();
        }
        break;
    case HotkeyAction::prompter: s_.panels.togglePrompter(); break;
    }
}

void AppCoordinator::updateActivationPolicy() {
    const bool busy = state_ == State::countdown || state_ == State::recording || state_ == State::paused;
    const ActivationPolicy wanted = s_.settings.hideDockIcon() && !s_.panels.hasOpenEditor() && !busy
                                        ? ActivationPolicy::accessory
                                        : ActivationPolicy::regular;
    if (policy_ == wanted) return;
    policy_ = wanted;
    s_.panels.setActivationPolicy(wanted);
}

// ---- Quitting --------------------------------------------------------------------------------

bool AppCoordinator::shouldTerminate() {
    switch (state_) {
    case State::recording:
    case State::paused: finishRecording(); return false;
    case State::countdown:
        quitPending_ = true;
        countdownCancelled_ = true;
        cancelCountdownTask();
        return false;
    case State::finalizing: quitPending_ = true; return false;
    case State::idle:
    case State::picking: return true;
    }
    return true;
}

bool AppCoordinator::endForTermination() {
    ending_ = true;
    switch (state_) {
    case State::idle: return true;
    case State::picking: dismissPicker(); return state_ == State::idle;
    case State::countdown:
        // The take has not begun: it is thrown away, as a quit throws it away.
        if (!quitPending_) {
            quitPending_ = true;
            countdownCancelled_ = true;
            cancelCountdownTask();
        }
        return false;
    case State::recording:
    case State::paused:
        quitPending_ = true;
        finishRecording();
        return false;
    case State::finalizing: quitPending_ = true; return false;
    }
    return false;
}

void AppCoordinator::quitIfPending() {
    if (!quitPending_ || state_ != State::idle) return;
    quitPending_ = false;
    // An ending program goes on from here by itself; the unattended run quits on its own
    // schedule with its own status.
    if (!ending_ && !autoQuit_) s_.panels.terminate(0);
}

}  // namespace qm
