#pragma once
// Small builders for the value types the core tests put together again and again. Every
// field not named keeps its default (a clip or zoom gets a fresh id of its own).
#include <string>
#include <vector>

#include "core/model/clip.hpp"
#include "core/model/project.hpp"
#include "core/model/segments.hpp"
#include "core/model/transcript.hpp"
#include "core/model/uuid.hpp"

namespace qm {

inline Clip clip(double start, double end, double speed = 1, double volume = 1) {
    return Clip{.sourceStart = start, .sourceEnd = end, .speed = speed, .volume = volume};
}

inline ZoomSegment zoom(double start, double end) { return ZoomSegment{.start = start, .end = end}; }

// A word with a fresh id and no confidence.
inline TranscriptWord word(std::string text, double start, double end, bool deleted = false) {
    return TranscriptWord{.id = Uuid::random(), .text = std::move(text), .start = start, .end = end, .isDeleted = deleted};
}

// A project of `duration` source seconds playing exactly `clips`.
inline Project projectWith(std::vector<Clip> clips, double duration) {
    Project p("Demo", duration);
    p.clips = std::move(clips);
    return p;
}

}  // namespace qm
