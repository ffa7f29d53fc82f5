#include "app/settings/onboarding_checklist.hpp"

#include <filesystem>

#include "core/settings/user_defaults.hpp"
#include "platform/capture/capture_backend.hpp"

namespace qm {

OnboardingProbes OnboardingChecklist::systemProbes(UserDefaults& defaults) {
    OnboardingProbes probes;
    probes.permissions = PermissionProbes::system();
    probes.wayland = [] { return sessionCaptureBackend() == CaptureBackend::portal; };
    if (probes.wayland())
        probes.waylandInput = std::make_shared<WaylandInputConsent>(WaylandInputConsent::Services::system(defaults));
    probes.cameraPresent = [] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
            if (entry.path().filename().string().rfind("video", 0) == 0) return true;
        return false;
    };
    return probes;
}

std::vector<OnboardingRow> OnboardingChecklist::rows() const {
    using Symbol = OnboardingRow::Symbol;
    const auto row = [&](Symbol symbol, const char* title, const char* explanation, PrivacyPane pane) {
        const PermissionState state = permissionState(pane, probes_.permissions);
        return OnboardingRow{symbol, title, explanation, state.granted, state.missing, {}};
    };
    std::vector<OnboardingRow> rows;
    OnboardingRow screen = row(Symbol::display, "Screen Recording", "Required, to capture your screen.",
                               PrivacyPane::screenCapture);
    if (probes_.wayland && probes_.wayland()) screen.explanation = waylandScreenExplanation;
    rows.push_back(screen);
    OnboardingRow camera =
        row(Symbol::camera, "Camera", "Optional, to record your webcam.", PrivacyPane::camera);
    if (camera.available && probes_.cameraPresent && !probes_.cameraPresent()) {
        camera.available = false;
        camera.missing = "No camera is connected. Plug one in to record yourself beside the screen.";
    }
    rows.push_back(camera);
    rows.push_back(row(Symbol::microphone, "Microphone", "Optional, to record your voice.", PrivacyPane::microphone));
    rows.push_back(row(Symbol::keyboard, "Accessibility",
                       "Optional, to name the controls you click and to tell password fields apart. Logged on this computer only.",
                       PrivacyPane::accessibility));
    if (const auto consent = waylandInput()) {
        const WaylandInputConsent::State state = consent->state();
        OnboardingRow input{Symbol::pointer, WaylandInputConsent::title, WaylandInputConsent::explanation, state.available,
                            state.available ? std::string() : state.status, state.available ? std::string() : state.action};
        rows.push_back(input);
    }
    return rows;
}

std::shared_ptr<WaylandInputConsent> OnboardingChecklist::waylandInput() const {
    if (!probes_.wayland || !probes_.wayland()) return nullptr;
    return probes_.waylandInput;
}

std::string OnboardingChecklist::continueHint() const {
    if (probes_.wayland && probes_.wayland())
        return "Quillmere records a Wayland desktop through the desktop's screen sharing. Once it is installed and "
               "running, this list moves on by itself.";
    return "Quillmere records the screen of an X session. Log in to one (or to a desktop that runs XWayland), then "
           "open Quillmere again.";
}

bool OnboardingChecklist::canContinue(const std::vector<OnboardingRow>& rows) {
    for (const OnboardingRow& row : rows)
        if (row.symbol == OnboardingRow::Symbol::display) return row.available;
    return false;
}

std::optional<std::string> OnboardingChecklist::microphoneAfterFirstRun(const std::vector<OnboardingRow>& rows,
                                                                    const std::vector<CaptureDeviceInfo>& microphones) {
    for (const OnboardingRow& row : rows)
        if (row.symbol == OnboardingRow::Symbol::microphone && row.available && !microphones.empty())
            return microphones.front().id;
    return std::nullopt;
}

}  // namespace qm
