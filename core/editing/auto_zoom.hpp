#pragma once
// Planning zooms from the clicks of a recording: one zoom per burst of clicking, opening a
// little before its first click and holding a little after its last. Source seconds.
#include <vector>

#include "core/package/cursor_log.hpp"
#include "core/model/geometry.hpp"
#include "core/model/segments.hpp"

namespace qm {

struct AutoZoomParameters {
    double leadIn = 0.9;             // seconds a zoom opens before its first click
    double holdAfter = 1.8;          // seconds it holds after its last click
    double mergeGap = 3.0;           // clicks at most this far apart share a zoom
    double bridgeGap = 1.2;          // zooms closer than this are joined (within maxDuration)
    double minDuration = 2.0;        // shortest zoom (lengthened at its end)
    double maxDuration = 30.0;       // longest zoom; longer groups are split
    double doubleClickWindow = 0.35; // a click this soon after the last accepted one ...
    double collapseDistance = 0.02;  // ... and nearer than this is a repeat and dropped
    double edgeMargin = 0.25;        // a last lone click this close to the end gets no zoom
    bool includeRightClick = false;  // count clicks of every button, not only the primary
    double baseLevel = 2.0;          // level for a recording 1440 points wide

    friend bool operator==(const AutoZoomParameters&, const AutoZoomParameters&) = default;
};

struct AutoZoomEngine {
    // Zoom segments (mode auto, style classic, origin clicks) sorted by start, none overlapping
    // the one before; empty when no click is left after filtering. Never fails. Only the width
    // of `sourcePointSize` is used.
    static std::vector<ZoomSegment> generate(const std::vector<ClickEvent>& clicks, double duration,
                                             Size2 sourcePointSize, const AutoZoomParameters& parameters = {});

    // The zoom level for a recording of this width: `base` scaled by (width / 1440)^0.6 within
    // 0.75 to 1.6, to one decimal, within 1.25 to 4. A width that is not positive gives `base`.
    static double chooseLevel(Size2 pointSize, double base);
};

}  // namespace qm
