#pragma once
// Whether the program may use the screen, the camera, the microphone and the accessibility
// bus. X11 asks no permission for any of them: a service counts as granted when it works and
// as denied, with a sentence saying what is missing, when it does not. The checks are
// injectable so each answer is tested without the services.
#include <functional>
#include <string>

namespace qm {

enum class PrivacyPane { screenCapture, camera, microphone, accessibility };

struct PermissionState {
    bool granted = false;
    std::string missing;  // empty when granted
    friend bool operator==(const PermissionState&, const PermissionState&) = default;
};

struct PermissionProbes {
    std::function<bool()> xSession;          // an X display is reachable (on Wayland: the portal)
    std::function<bool()> soundServer;       // a PulseAudio server answers
    std::function<bool()> accessibilityBus;  // the accessibility bus runs
    // A camera device node exists that this user cannot open.
    std::function<bool()> cameraRefused;
    // On Wayland: PipeWire runs (unset: not asked).
    std::function<bool()> pipeWire;

    // The checks of this computer: the environment and the device nodes.
    static PermissionProbes system();
};

PermissionState permissionState(PrivacyPane pane, const PermissionProbes& probes);

// Answers whether the device may be used; a refusal says what is missing through `explain`.
bool requestMicrophoneAccess(const PermissionProbes& probes, const std::function<void(const std::string&)>& explain);
bool requestCameraAccess(const PermissionProbes& probes, const std::function<void(const std::string&)>& explain);

}  // namespace qm
