#include "core/capture/video_queue_gate.hpp"

namespace qm {

bool VideoQueueGate::admit(std::size_t queued, MediaTime t) {
    // The next frame is expected as far after this one as this one came after the last.
    const MediaTime nextIn = lastOffered_ ? t - *lastOffered_ : 0;
    lastOffered_ = t;
    bool take = queued < limits_.depth;
    if (!take && queued < limits_.depth + limits_.overshoot) {
        // Dropped, this frame would leave the track without a picture from the last frame
        // kept until at least the next one.
        take = !lastKept_ || t - *lastKept_ + nextIn > limits_.maxGap;
    }
    if (take) lastKept_ = t;
    return take;
}

}  // namespace qm
