#include <cstdlib>
#include <string>

#include "platform/capture/capture_backend.hpp"
#include "platform/capture/portal_screen.hpp"
#include "platform/capture/screen_source.hpp"

namespace qm {

CaptureBackend captureBackendFor(const char* forced, const char* sessionType, const char* waylandDisplay) {
    const std::string force = forced ? forced : "";
    if (force == "x11") return CaptureBackend::x11;
    if (force == "portal") return CaptureBackend::portal;
    if (sessionType && std::string(sessionType) == "wayland") return CaptureBackend::portal;
    if (waylandDisplay && *waylandDisplay) return CaptureBackend::portal;
    return CaptureBackend::x11;
}

CaptureBackend sessionCaptureBackend() {
    return captureBackendFor(std::getenv("QM_CAPTURE"), std::getenv("XDG_SESSION_TYPE"), std::getenv("WAYLAND_DISPLAY"));
}

bool screenCaptureAvailable() {
    if (sessionCaptureBackend() == CaptureBackend::portal) return portalScreenCastAvailable() && pipeWireRunning();
    try {
        return openX11Screen() != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace qm
