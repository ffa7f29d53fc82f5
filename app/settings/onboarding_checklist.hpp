#pragma once
// The first-run checklist: what this computer offers the recorder. An X session is needed to
// record the screen; a sound server, a camera and the accessibility bus are optional. X11 asks
// no permission for any of them, so each row is either there (a check) or missing, with a
// sentence saying what to do; there is nothing to grant.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/controls/permission_requests.hpp"
#include "app/settings/wayland_input_consent.hpp"
#include "core/capture/capture_devices.hpp"

namespace qm {

struct OnboardingProbes {
    PermissionProbes permissions;
    // A camera is connected (a video device node exists).
    std::function<bool()> cameraPresent;
    // The screen is recorded through the Wayland desktop's portal.
    std::function<bool()> wayland;
    // Whether Wayland takes get clicks and keys; its row shows on Wayland only.
    std::shared_ptr<WaylandInputConsent> waylandInput;
};

struct OnboardingRow {
    enum class Symbol { display, camera, microphone, keyboard, pointer };
    Symbol symbol = Symbol::display;
    std::string title;
    std::string explanation;
    bool available = false;
    // What is missing and what to do; empty when available.
    std::string missing;
    // The title of the button that asks for what is missing; empty: nothing to ask.
    std::string action;
    friend bool operator==(const OnboardingRow&, const OnboardingRow&) = default;
};

class OnboardingChecklist {
public:
    // The Screen Recording row on Wayland: what the desktop asks.
    static constexpr const char* waylandScreenExplanation =
        "Required, to capture your screen. The desktop asks once which screen or window to share.";

    explicit OnboardingChecklist(OnboardingProbes probes) : probes_(std::move(probes)) {}

    // This computer's probes; the input reader's consent is kept in `defaults`.
    static OnboardingProbes systemProbes(UserDefaults& defaults);
    // The Wayland row's model; null off Wayland.
    std::shared_ptr<WaylandInputConsent> waylandInput() const;

    // The rows, read now: Screen Recording, Camera, Microphone, Accessibility, and on Wayland
    // Clicks and keys on Wayland.
    std::vector<OnboardingRow> rows() const;
    // "Continue" is possible once the screen can be recorded; the optional rows never block it.
    // What stands below the list while the screen cannot be recorded, fitting this session.
    std::string continueHint() const;
    static bool canContinue(const std::vector<OnboardingRow>& rows);
    // The microphone new recordings use once the first run is done: the default input (listed
    // first) when the Microphone row is available; none when it is not or no input exists.
    static std::optional<std::string> microphoneAfterFirstRun(const std::vector<OnboardingRow>& rows,
                                                             const std::vector<CaptureDeviceInfo>& microphones);

private:
    OnboardingProbes probes_;
};

}  // namespace qm
