#pragma once
// The capture pipeline's request, target, error and clock as the recording flow sees them:
// what one take records, the sentence a failed take reports, and the pausable clock of a take.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "core/model/geometry.hpp"
#include "core/settings/app_settings.hpp"

namespace qm {

struct CaptureTarget {
    struct Display {
        std::uint32_t displayID = 0;
        friend bool operator==(const Display&, const Display&) = default;
    };
    struct Window {
        std::uint32_t windowID = 0;
        friend bool operator==(const Window&, const Window&) = default;
    };
    // A rectangle of one display, in points relative to the display's top-left corner.
    struct Area {
        std::uint32_t displayID = 0;
        Rect2 rect;
        friend bool operator==(const Area&, const Area&) = default;
    };
    // A connected phone or tablet, by its unique identifier.
    struct Device {
        std::string deviceID;
        friend bool operator==(const Device&, const Device&) = default;
    };

    std::variant<Display, Window, Area, Device> value;

    static CaptureTarget display(std::uint32_t id) { return {Display{id}}; }
    static CaptureTarget window(std::uint32_t id) { return {Window{id}}; }
    static CaptureTarget area(std::uint32_t displayID, Rect2 rect) { return {Area{displayID, rect}}; }
    static CaptureTarget device(std::string id) { return {Device{std::move(id)}}; }

    bool isDevice() const { return std::holds_alternative<Device>(value); }

    friend bool operator==(const CaptureTarget&, const CaptureTarget&) = default;
};

struct CaptureRequest {
    CaptureTarget target = CaptureTarget::display(0);
    std::optional<std::string> cameraID;
    std::optional<std::string> micID;
    SystemAudioChoice systemAudio;
    bool hideDesktopIcons = false;
    int frameRate = 60;
    bool preferHEVC = false;
    bool captureKeystrokes = false;
    bool logOnlyShortcuts = false;
    bool captureElements = false;
    bool showOwnWindows = false;

    friend bool operator==(const CaptureRequest&, const CaptureRequest&) = default;
};

// The capture pipeline's one error type. what() is the complete sentence the user reads.
class CaptureError : public std::runtime_error {
public:
    enum class Kind { encoderSetup, targetNotFound, noContent, permissionDenied };

    static CaptureError targetNotFound(const std::string& name) {
        return {Kind::targetNotFound, name + " is no longer available."};
    }
    static CaptureError noContent(const std::string& sentence) { return {Kind::noContent, sentence}; }
    static CaptureError permissionDenied() {
        return {Kind::permissionDenied,
                "Screen recording needs an X11 session. Log in to an X11 (Xorg) session, or start Quillmere "
                "where DISPLAY names a running X server."};
    }

    Kind kind() const { return kind_; }

private:
    CaptureError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind kind_;
};

using HostTime = std::int64_t;   // nanoseconds on the monotonic host clock
using MediaTime = std::int64_t;  // nanoseconds of recording time

inline HostTime hostClockNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The pausable clock of one take; used from several threads.
class RecordingClock {
public:
    RecordingClock() = default;
    RecordingClock(const RecordingClock&) = delete;
    RecordingClock& operator=(const RecordingClock&) = delete;

    void startAt(HostTime host) {
        std::lock_guard guard(lock_);
        startHost_ = host;
        pausedAtHost_.reset();
        pausedTotal_ = 0;
    }
    void pauseAt(HostTime host) {
        std::lock_guard guard(lock_);
        if (startHost_ && !pausedAtHost_) pausedAtHost_ = host;
    }
    std::optional<MediaTime> resumeAt(HostTime host) {
        std::lock_guard guard(lock_);
        if (!pausedAtHost_) return std::nullopt;
        pausedTotal_ += host - *pausedAtHost_;
        pausedAtHost_.reset();
        return host - *startHost_ - pausedTotal_;
    }
    double elapsed() const { return elapsedAt(hostClockNow()); }
    double elapsedAt(HostTime now) const {
        std::lock_guard guard(lock_);
        if (!startHost_) return 0;
        const HostTime end = pausedAtHost_ ? *pausedAtHost_ : now;
        const auto nanos = end - *startHost_ - pausedTotal_;
        return nanos > 0 ? static_cast<double>(nanos) / 1e9 : 0.0;
    }
    bool isPaused() const {
        std::lock_guard guard(lock_);
        return pausedAtHost_.has_value();
    }

private:
    mutable std::mutex lock_;
    std::optional<HostTime> startHost_;
    std::optional<HostTime> pausedAtHost_;
    std::int64_t pausedTotal_ = 0;
};

}  // namespace qm
