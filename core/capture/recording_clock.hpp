#pragma once
// The one pausable clock of a take. Host times are CLOCK_MONOTONIC nanoseconds; media times
// are nanoseconds since the take began, minus the time spent paused. Every sample and input
// event of a take asks it for its media time; a sample without one is not recorded.
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "core/package/recording_manifest.hpp"

namespace qm {

using HostTime = std::int64_t;   // nanoseconds on the monotonic host clock
using MediaTime = std::int64_t;  // nanoseconds of recording time

constexpr std::int64_t nanosPerSecond = 1'000'000'000;
inline double secondsFromNanos(std::int64_t nanos) { return static_cast<double>(nanos) / 1e9; }
inline std::int64_t nanosFromSeconds(double seconds) { return static_cast<std::int64_t>(seconds * 1e9 + (seconds < 0 ? -0.5 : 0.5)); }

// The host clock's current time.
HostTime hostClockNow();

class RecordingClock {
public:
    RecordingClock() = default;
    RecordingClock(const RecordingClock&) = delete;
    RecordingClock& operator=(const RecordingClock&) = delete;

    // Starts (or restarts from scratch) at the given host time.
    void startAt(HostTime host);
    // Begins a pause when running and not already paused; otherwise nothing.
    void pauseAt(HostTime host);
    // Ends the current pause and answers the media time at which recording continues;
    // nothing (and no change) when not paused.
    std::optional<MediaTime> resumeAt(HostTime host);
    // From now on no media time is given out.
    void stop();

    // Seconds recorded so far: frozen while paused, 0 before the start, never negative.
    double elapsed() const { return elapsedAt(hostClockNow()); }
    double elapsedAt(HostTime now) const;

    // The media time of a sample stamped `host`: nothing before the start, while paused,
    // after the stop, or for a time before the start.
    std::optional<MediaTime> mediaTimeForHostTime(HostTime host) const;

    std::vector<RecordingManifest::Pause> pauseRecords() const;

private:
    mutable std::mutex lock_;
    std::optional<HostTime> startHost_;
    std::optional<HostTime> pausedAtHost_;
    std::int64_t pausedTotal_ = 0;
    bool stopped_ = false;
    std::vector<RecordingManifest::Pause> pauseRecords_;
};

}  // namespace qm
