#include "core/capture/video_queue_gate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace qm {
namespace {

constexpr MediaTime ms = nanosPerSecond / 1000;
constexpr MediaTime s = nanosPerSecond;

// A take on a fake clock: frames reach the gate every `every` until `length`; the encoder
// needs `perFrame` for each frame it takes and makes no progress at all from `stallFrom` to
// `stallUntil`. A frame counts as queued until the encoder is done with it.
struct Take {
    std::string name;
    MediaTime every;
    MediaTime perFrame;
    MediaTime stallFrom = 0;
    MediaTime stallUntil = 0;
    MediaTime length = 20 * s;
};

struct Outcome {
    MediaTime longestGap = 0;  // between two frames kept
    std::size_t mostQueued = 0;
    std::size_t offered = 0;
    std::size_t kept = 0;
};

MediaTime encodeStart(const Take& take, MediaTime at) {
    return at >= take.stallFrom && at < take.stallUntil ? take.stallUntil : at;
}

Outcome run(const Take& take, VideoQueueGate gate) {
    Outcome out;
    std::deque<MediaTime> done;  // when the encoder finishes each queued frame
    MediaTime encoderFree = 0;
    MediaTime lastKept = -1;
    for (MediaTime t = 0; t <= take.length; t += take.every) {
        while (!done.empty() && done.front() <= t) done.pop_front();
        ++out.offered;
        if (!gate.admit(done.size(), t)) continue;
        ++out.kept;
        MediaTime start = encodeStart(take, std::max(encoderFree, t));
        MediaTime end = start + take.perFrame;
        if (start < take.stallFrom && end > take.stallFrom) end += take.stallUntil - take.stallFrom;
        encoderFree = end;
        done.push_back(end);
        out.mostQueued = std::max(out.mostQueued, done.size());
        if (lastKept >= 0) out.longestGap = std::max(out.longestGap, t - lastKept);
        lastKept = t;
    }
    return out;
}

TEST(VideoQueueGate, KeepsTheTrackWithinTheBoundThroughSlowEncodersAndStalls) {
    const VideoQueueGate::Limits limits;
    const Take takes[] = {
        {"an encoder that keeps up", s / 60, 5 * ms},
        {"an encoder at under two frames a second", s / 60, 600 * ms},
        {"an encoder stalled for four seconds", s / 60, 10 * ms, 1 * s, 5 * s},
        {"a stall from the first frame", s / 30, 10 * ms, 0, 4 * s},
        {"slow grabs and a slow encoder", 250 * ms, 600 * ms},
        {"a still screen's heartbeat frames", s, 600 * ms, 0, 6 * s},
    };
    for (const auto& take : takes) {
        SCOPED_TRACE(take.name);
        const Outcome out = run(take, VideoQueueGate(limits));
        // A still screen only gets a frame a second; every one of them must be kept.
        EXPECT_LE(out.longestGap, std::max(limits.maxGap, take.every));
        EXPECT_LE(out.mostQueued, limits.depth + limits.overshoot) << "memory stays bounded";
    }
    EXPECT_EQ(run(takes[0], VideoQueueGate(limits)).kept, run(takes[0], VideoQueueGate(limits)).offered)
        << "nothing is dropped while the encoder keeps up";
    const Outcome still = run(takes[5], VideoQueueGate(limits));
    EXPECT_EQ(still.kept, still.offered) << "heartbeat frames are never dropped";
}

TEST(VideoQueueGate, DropsTheRestWhenTheEncoderFallsBehind) {
    const VideoQueueGate::Limits limits;
    const Outcome slow = run({"slow", s / 60, 600 * ms}, VideoQueueGate(limits));
    EXPECT_LT(slow.kept * 10, slow.offered) << "frames that close no gap are still dropped";

    // An encoder that never comes back: the queue stops at its bound and frames are dropped
    // from then on, gaps or not.
    const Outcome stalled = run({"stalled", s / 60, 10 * ms, 0, 120 * s, 60 * s}, VideoQueueGate(limits));
    EXPECT_EQ(stalled.mostQueued, limits.depth + limits.overshoot);
    EXPECT_EQ(stalled.kept, limits.depth + limits.overshoot);
}

}  // namespace
}  // namespace qm
