#pragma once
// Which capture backend records this session's screen: X11, or on a Wayland desktop the
// desktop's screen-cast portal (portal_screen.hpp).
namespace qm {

// Which of the two records this session's screen.
enum class CaptureBackend { x11, portal };
// QM_CAPTURE ("x11" or "portal") forces one; otherwise a Wayland session (XDG_SESSION_TYPE
// "wayland", or WAYLAND_DISPLAY set) records through the portal, anything else through X11.
// Null arguments count as unset.
CaptureBackend captureBackendFor(const char* forced, const char* sessionType, const char* waylandDisplay);
// The same, read from this process's environment.
CaptureBackend sessionCaptureBackend();
// Whether this session's screen can be recorded: an X display answers, or on Wayland the
// desktop offers screen casts and PipeWire runs. Asks the user nothing.
bool screenCaptureAvailable();

}  // namespace qm
