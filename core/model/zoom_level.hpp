#pragma once
// How a zoom's level reads wherever the editor writes it (its block on the timeline, the
// zoom editor, the frame aim): one decimal, a half rounded away from zero, so that 1.65
// (stored a hair below) and its area's 1 / (1 / 1.65) both read 1.7.
#include <cmath>

namespace qm {

inline double shownZoomLevel(double level) {
    const double tenths = level * 10;
    return std::round(tenths + (tenths < 0 ? -1e-7 : 1e-7)) / 10;
}

}  // namespace qm
