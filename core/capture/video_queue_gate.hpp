#pragma once
// Which screen frames the encoder's queue takes. While the encoder keeps up every frame goes
// in; when its queue is full, frames are dropped so memory stays bounded, except a frame whose
// loss would leave the track without a picture for longer than `maxGap` (the heartbeat's
// bound): that one goes in past the full queue, up to `overshoot` extra frames. So the track's
// gaps stay within the bound through an encoder stall of several seconds, or an encoder that
// manages little more than a frame a second, until it has fallen `depth + overshoot` frames
// behind.
#include <cstddef>
#include <optional>

#include "core/capture/recording_clock.hpp"

namespace qm {

class VideoQueueGate {
public:
    struct Limits {
        std::size_t depth = 6;      // frames that may wait for the encoder
        std::size_t overshoot = 6;  // further frames let in only to close a gap
        MediaTime maxGap = nanosPerSecond * 9 / 10;
    };

    VideoQueueGate() = default;
    explicit VideoQueueGate(Limits limits) : limits_(limits) {}

    // Whether the queue takes a frame at media time `t` (later than every earlier one) while
    // `queued` frames wait for the encoder.
    bool admit(std::size_t queued, MediaTime t);

    const Limits& limits() const { return limits_; }

private:
    Limits limits_;
    std::optional<MediaTime> lastKept_;
    std::optional<MediaTime> lastOffered_;
};

}  // namespace qm
