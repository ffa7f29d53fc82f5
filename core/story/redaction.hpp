#pragma once
// Automatic redaction: secrets detected in sampled frames become timed masks that follow
// them, merged into the project's mask track without ever leaving a secret readable.
#include <vector>

#include "core/model/segments.hpp"
#include "core/story/sensitive_text.hpp"

namespace qm {

struct RedactionTracker {
    // Links detections of one secret across frames into tracks, pads their boxes and packs
    // them into automatic blur masks ordered by start. A mask never holds more regions than
    // can be drawn at once: a cluster of more is cut in time into consecutive masks, and
    // where more secrets than that show at the same moment the extra ones share one region
    // that spans them all. Never fails; no detections give no masks.
    static std::vector<MaskSegment> segments(const std::vector<SensitiveDetection>& detections, double duration,
                                             double sampleInterval);
};

// The mask track after replacing its automatic redactions by `redactions` (before the
// project's normalization; Project::applyRedactions normalizes). Manual masks stay; a
// redaction is folded only into a mask that actually hides what it covers (enabled and not
// a highlight). Where a redaction meets a highlight or a disabled mask, the redaction keeps
// the time and the other mask is cut around it.
std::vector<MaskSegment> masksApplyingRedactions(const std::vector<MaskSegment>& masks,
                                                 const std::vector<MaskSegment>& redactions);

}  // namespace qm
