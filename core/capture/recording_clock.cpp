#include "core/capture/recording_clock.hpp"

#include <chrono>

namespace qm {

HostTime hostClockNow() {
    // steady_clock is CLOCK_MONOTONIC on Linux, the clock PulseAudio, V4L2 and our X
    // calibration stamp with.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void RecordingClock::startAt(HostTime host) {
    std::lock_guard guard(lock_);
    startHost_ = host;
    pausedAtHost_.reset();
    pausedTotal_ = 0;
    stopped_ = false;
    pauseRecords_.clear();
}

void RecordingClock::pauseAt(HostTime host) {
    std::lock_guard guard(lock_);
    if (!startHost_ || pausedAtHost_) return;
    pausedAtHost_ = host;
}

std::optional<MediaTime> RecordingClock::resumeAt(HostTime host) {
    std::lock_guard guard(lock_);
    if (!startHost_ || !pausedAtHost_) return std::nullopt;
    const HostTime pausedAt = *pausedAtHost_;
    const MediaTime mediaStart = (pausedAt - *startHost_) - pausedTotal_;
    const std::int64_t length = host - pausedAt;
    pauseRecords_.push_back({secondsFromNanos(mediaStart), secondsFromNanos(length)});
    pausedTotal_ += length;
    pausedAtHost_.reset();
    return (host - *startHost_) - pausedTotal_;
}

void RecordingClock::stop() {
    std::lock_guard guard(lock_);
    stopped_ = true;
}

double RecordingClock::elapsedAt(HostTime now) const {
    std::lock_guard guard(lock_);
    if (!startHost_) return 0;
    const HostTime end = pausedAtHost_ ? *pausedAtHost_ : now;
    const std::int64_t result = (end - *startHost_) - pausedTotal_;
    return result > 0 ? secondsFromNanos(result) : 0.0;
}

std::optional<MediaTime> RecordingClock::mediaTimeForHostTime(HostTime host) const {
    std::lock_guard guard(lock_);
    if (stopped_ || !startHost_ || pausedAtHost_) return std::nullopt;
    const MediaTime t = (host - *startHost_) - pausedTotal_;
    if (t < 0) return std::nullopt;
    return t;
}

std::vector<RecordingManifest::Pause> RecordingClock::pauseRecords() const {
    std::lock_guard guard(lock_);
    return pauseRecords_;
}

}  // namespace qm
