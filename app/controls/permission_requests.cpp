#include "app/controls/permission_requests.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "platform/capture/portal_screen.hpp"
#include "platform/capture/capture_backend.hpp"

namespace qm {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The accessibility bus as the desktop publishes it, found the way libatspi finds it: the
// address in AT_SPI_BUS_ADDRESS, or the launcher that owns org.a11y.Bus on the session bus
// and answers GetAddress. The socket's file name differs between launchers ("bus", "bus_N").
bool accessibilityBusRunning() {
    if (!env("AT_SPI_BUS_ADDRESS").empty()) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    // Only a launcher that already runs counts: asking an absent one for its address starts it.
    if (!bus.interface()->isServiceRegistered("org.a11y.Bus").value()) return false;
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
                 QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().value(0).toString().isEmpty();
}

bool runtimeFileExists(const std::string& relative) {
    const std::string runtime = env("XDG_RUNTIME_DIR");
    std::error_code ignored;
    return !runtime.empty() && std::filesystem::exists(std::filesystem::path(runtime) / relative, ignored);
}

}  // namespace

PermissionProbes PermissionProbes::system() {
    PermissionProbes probes;
    // On Wayland the desktop's screen-cast portal records the screen, X11 otherwise.
    probes.xSession = [] {
        if (sessionCaptureBackend() == CaptureBackend::portal) return portalScreenCastAvailable();
        return !env("DISPLAY").empty();
    };
    probes.pipeWire = [] { return sessionCaptureBackend() != CaptureBackend::portal || pipeWireRunning(); };
    probes.soundServer = [] { return !env("PULSE_SERVER").empty() || runtimeFileExists("pulse/native"); };
    probes.accessibilityBus = [] { return accessibilityBusRunning(); };
    probes.cameraRefused = [] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
            if (entry.path().filename().string().rfind("video", 0) != 0) continue;
            const int fd = ::open(entry.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                return false;
            }
            if (errno == EACCES || errno == EPERM) return true;
        }
        return false;
    };
    return probes;
}

PermissionState permissionState(PrivacyPane pane, const PermissionProbes& probes) {
    const auto check = [](const std::function<bool()>& probe, bool wanted, const char* missing) {
        const bool ok = probe ? probe() == wanted : false;
        return ok ? PermissionState{true, {}} : PermissionState{false, missing};
    };
    switch (pane) {
    case PrivacyPane::screenCapture:
        if (sessionCaptureBackend() == CaptureBackend::portal) {
            const PermissionState portal = check(probes.xSession, true, portalMissingSentence);
            if (portal.granted && probes.pipeWire && !probes.pipeWire()) return {false, pipeWireMissingSentence};
            return portal;
        }
        return check(probes.xSession, true, "There is no X session to record: start Quillmere inside a desktop session.");
    case PrivacyPane::microphone:
        return check(probes.soundServer, true, "No PulseAudio server is running, so no microphone can be heard.");
    case PrivacyPane::accessibility:
        return check(probes.accessibilityBus, true,
                     "The accessibility bus is not running: turn on assistive technologies in your desktop's settings.");
    case PrivacyPane::camera:
        return check(probes.cameraRefused, false,
                     "Your user may not open the camera: add it to the \"video\" group, then log in again.");
    }
    return {};
}

namespace {

bool request(PrivacyPane pane, const PermissionProbes& probes, const std::function<void(const std::string&)>& explain) {
    const PermissionState state = permissionState(pane, probes);
    if (!state.granted && explain) explain(state.missing);
    return state.granted;
}

}  // namespace

bool requestMicrophoneAccess(const PermissionProbes& probes, const std::function<void(const std::string&)>& explain) {
    return request(PrivacyPane::microphone, probes, explain);
}

bool requestCameraAccess(const PermissionProbes& probes, const std::function<void(const std::string&)>& explain) {
    return request(PrivacyPane::camera, probes, explain);
}

}  // namespace qm
