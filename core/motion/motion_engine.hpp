#pragma once
// Turns a project, its recorded cursor log and a frame fit into a motion track: a spring
// simulation of camera, cursor and lens integrated at 240 steps per second and sampled
// 120 times per second of output time. Deterministic, stateless and safe to run on any
// thread; the same input always gives the same track.
#include <functional>
#include <memory>

#include "core/motion/motion_track.hpp"

namespace qm::MotionEngine {

// The track of the input, or null when `isCancelled` answered true. The test is called on
// the building thread, before the first sample and then every 4096 samples.
std::shared_ptr<const MotionTrack> build(const MotionInput& input, const std::function<bool()>& isCancelled = {});

}  // namespace qm::MotionEngine
