#pragma once
// The screen as the capture sees it: what can be recorded (displays and windows) and a
// source of frames for one display area or window. The X11 implementation is in
// x11_screen.cpp, the Wayland one (the desktop's screen-cast portal) in portal_screen.hpp;
// tests may put a fake in its place.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include "core/capture/capture_target.hpp"
#include "platform/media/pixel_buffer.hpp"

namespace qm {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // A new picture when something changed since the last one (the first call always gives
    // one); null when nothing changed. Throws CaptureError targetNotFound when the recorded
    // window or display went away.
    virtual std::shared_ptr<PixelBuffer> grabIfChanged() = 0;
    // Replaces the filter of a display recording (own windows appearing or going).
    virtual void setFilter(const ContentFilter& filter) = 0;
};

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // Told what the take will record before anything is asked; a source whose choice depends
    // on it (the desktop's screen sharing) uses it, others ignore it.
    virtual void prepareFor(const CaptureTarget&) {}
    // Displays and on-screen windows. Throws CaptureError permissionDenied without a display.
    virtual ShareableContent loadShareableContent() = 0;
    // Windows of process `pid` on screen now; empty when the list cannot be read.
    virtual std::set<std::uint32_t> ownOnScreenWindowNumbers(std::int64_t pid) = 0;
    // A frame source for a resolved target. Throws CaptureError.
    virtual std::unique_ptr<FrameSource> openFrames(const ResolvedTarget& target) = 0;
};

// Why an X11 take is refused on XWayland.
inline constexpr const char* xwaylandCaptureSentence =
    "This X display is XWayland, which shows other programs' windows to Quillmere as black, so it cannot "
    "record them: record through the desktop's screen sharing instead (leave QM_CAPTURE unset, or set it to "
    "portal).";

// The X11 screen named by DISPLAY. Throws CaptureError permissionDenied when there is no X
// server to talk to (for example in a Wayland-only session).
std::unique_ptr<ScreenSource> openX11Screen();

}  // namespace qm
