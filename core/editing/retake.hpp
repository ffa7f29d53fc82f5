#pragma once
// Splicing a retake into a project's key-log positions. Project::applyingRetake (retake.cpp)
// builds the whole new project; this is the part that the key-log rewrite decides.
#include <cstdint>
#include <set>
#include <vector>

#include "core/model/geometry.hpp"
#include "core/package/key_log.hpp"

namespace qm {

// A retake rewrites the key log as: the old events before the range (t < range.start), the
// take's events up to its end (t <= takeDuration), then the old events from the range's end
// on (t >= range.end), each piece in its own order; events inside the range, and events
// whose time is not a number, are dropped. Given positions of the old log, returns where
// those events now sit; positions of dropped events, and positions the old log does not
// have, are left out.
std::set<std::int64_t> retakenKeyPositions(const std::set<std::int64_t>& positions,
                                           const std::vector<KeyEvent>& oldEvents,
                                           const std::vector<KeyEvent>& takeEvents, const TimeRange& range,
                                           double takeDuration);

}  // namespace qm
