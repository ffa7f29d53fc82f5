// The coordinator's picker: showing and dismissing it, choosing what to record, and the
// microphone and camera it shows.
#include "app/shell/app_coordinator.hpp"

namespace qm {

// ---- Picking and inputs ---------------------------------------------------------------------

void AppCoordinator::showPicker(bool force) {
    if (state_ != State::idle && state_ != State::picking) return;
    if (!force && (!s_.panels.screenCaptureAccess() || !s_.settings.onboardingDone())) {
        s_.panels.showOnboarding();
        return;
    }
    setState(State::picking);
    s_.panels.activate();
    pickerCreated_ = true;
    // The overlay first: the bar and the camera bubble then know, when they map, the window
    // they must stay above, and no window manager has to be told again.
    beginSelection(s_.settings.mode());
    s_.panels.showPickerBar();
    startSelectedInputs();
    updateActivationPolicy();
}

void AppCoordinator::onboardingFinished() {
    s_.settings.setOnboardingDone(true);
    if (s_.panels.screenCaptureAccess()) showPicker(false);
}

void AppCoordinator::beginSelection(RecordingMode mode) {
    s_.settings.setMode(mode);
    if (selectionOverlayUp_) {
        s_.panels.closeSelectionOverlay();
        selectionOverlayUp_ = false;
    }
    if (mode == RecordingMode::device) return;
    s_.panels.beginSelectionOverlay(mode);
    selectionOverlayUp_ = true;
}

void AppCoordinator::overlaySelected(const CaptureTarget& target, const ScreenInfo& screen) {
    targetScreen_ = screen;
    startRecording(target, std::nullopt);
    // The chosen window comes forward as the countdown begins, so the user sees what is recorded.
    if (const auto* window = std::get_if<CaptureTarget::Window>(&target.value); window && state_ == State::countdown)
        s_.panels.activateOwnerOfWindow(window->windowID);
}

void AppCoordinator::selectDevice(const std::string& deviceID) {
    s_.settings.setMode(RecordingMode::device);
    if (selectionOverlayUp_) {
        s_.panels.closeSelectionOverlay();
        selectionOverlayUp_ = false;
    }
    selectedDeviceID_ = deviceID;
    publish(Published::selectedDeviceID);
}

void AppCoordinator::recordFromPicker() {
    switch (s_.settings.mode()) {
    case RecordingMode::window: return;
    case RecordingMode::area:
        if (selectionOverlayUp_) s_.panels.confirmOverlayArea();
        return;
    case RecordingMode::device:
        if (selectedDeviceID_) {
            targetScreen_ = s_.panels.mainScreen();
            startRecording(CaptureTarget::device(*selectedDeviceID_), std::nullopt);
        }
        return;
    case RecordingMode::display: {
        std::optional<ScreenInfo> screen = s_.panels.screenUnderPointer();
        if (!screen) screen = s_.panels.mainScreen();
        if (!screen || !screen->displayID) return;
        targetScreen_ = screen;
        startRecording(CaptureTarget::display(*screen->displayID), std::nullopt);
        return;
    }
    }
}

void AppCoordinator::quickRecord() {
    if (lastRequest_) {
        startRecording(lastRequest_->target, std::nullopt);
        return;
    }
    const std::optional<ScreenInfo> screen = s_.panels.screenUnderPointer();
    if (!screen || !screen->displayID) return;
    targetScreen_ = screen;
    startRecording(CaptureTarget::display(*screen->displayID), std::nullopt);
}

void AppCoordinator::dismissPicker() {
    if (selectionOverlayUp_) {
        s_.panels.closeSelectionOverlay();
        selectionOverlayUp_ = false;
    }
    if (pickerCreated_) s_.panels.hidePickerBar();
    if (state_ == State::picking) setState(State::idle);
    // The sessions feed the take being recorded: they stop with the picker only while no
    // take runs, and otherwise when the take completes.
    if (state_ == State::idle) {
        s_.panels.hideCameraBubble();
        s_.inputs.stopCamera();
        s_.inputs.stopMicrophone();
        micLevel_ = 0;
        publish(Published::micLevel);
    }
    updateActivationPolicy();
}

void AppCoordinator::startSelectedInputs() {
    AppSettings& a = s_.settings;
    const auto listed = [](const std::vector<CaptureDeviceInfo>& devices, const std::string& id) {
        for (const auto& device : devices)
            if (device.id == id) return true;
        return false;
    };
    if (a.micID() && listed(s_.inputs.microphones(), *a.micID())) {
        if (s_.inputs.requestMicrophoneAccess()) {
            try {
                s_.inputs.startMicrophone(*a.micID());
            } catch (...) {
                // The microphone stays off; the setting is kept.
            }
        } else {
            a.setMicID(std::nullopt);
        }
    } else {
        if (a.micID()) a.setMicID(std::nullopt);
        s_.inputs.stopMicrophone();
    }
    if (a.cameraID() && listed(s_.inputs.cameras(), *a.cameraID())) {
        bool started = false;
        if (s_.inputs.requestCameraAccess()) {
            try {
                s_.inputs.startCamera(*a.cameraID());
                started = true;
            } catch (...) {
            }
        }
        if (started) {
            updateCameraPreview();
        } else {
            a.setCameraID(std::nullopt);
        }
    } else {
        if (a.cameraID()) a.setCameraID(std::nullopt);
        s_.inputs.stopCamera();
        s_.panels.hideCameraBubble();
    }
}

void AppCoordinator::updateCameraPreview() {
    if (!s_.settings.hideCameraPreview() && s_.inputs.cameraRunning()) {
        cameraBubbleCreated_ = true;
        s_.panels.showCameraBubble();
    } else if (cameraBubbleCreated_) {
        s_.panels.hideCameraBubble();
    }
}

}  // namespace qm
