#pragma once
// How the recording is framed at rest: the camera scale, how much canvas the framed
// recording must cover, and whether the camera follows the cursor while no zoom is active.
// Computed by LayoutSolver::frameFit; read by the motion key and the motion engine.
#include "core/model/geometry.hpp"

namespace qm {

struct FrameFit {
    double baseScale = 1;                 // camera scale at rest
    Size2 anchorOverFrame{1, 1};          // visible canvas area in units of the framed recording
    bool followCursorAtRest = false;      // pan after the cursor while no zoom is active

    friend bool operator==(const FrameFit&, const FrameFit&) = default;
};

}  // namespace qm
