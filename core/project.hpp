#pragma once
// The edited document: every decision about one recording, from the cut over the timed
// segments to the look, sound, captions, brand overlays and publishing text. A plain value,
// copied freely. normalize() is the one place that brings a project back into its
// invariants, by clamping and repairing, never by failing.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/audio_settings.hpp"
#include "core/brand_settings.hpp"
#include "core/callout.hpp"
#include "core/caption_settings.hpp"
#include "core/chapter.hpp"
#include "core/clip.hpp"
#include "core/export_settings.hpp"
#include "core/keystroke_settings.hpp"
#include "core/look_settings.hpp"
#include "core/segments.hpp"
#include "core/timed_segment.hpp"
#include "core/timeline_mapper.hpp"
#include "core/transcript.hpp"

namespace qm {

struct Project {
    // The shortest segment that normalization keeps.
    static constexpr double minSegmentDuration = 0.01;

    std::int64_t formatVersion = 1;  // kept and written back as read; never compared
    std::string name;
    double sourceDuration = 0;  // seconds of the recording; normalization never changes it
    std::vector<Clip> clips;    // play end to end in list order
    std::vector<ZoomSegment> zooms;
    std::vector<LayoutSegment> layouts;
    std::vector<MaskSegment> masks;
    LookSettings look;
    AudioSettings audio;
    CaptionSettings captions;
    std::optional<Transcript> transcript;
    KeystrokeSettings keystrokes;
    std::vector<double> hiddenFlags;  // source times of flags the user hid
    ExportSettings exportDefaults;
    std::vector<CalloutSegment> callouts;
    BrandSettings brand;
    std::vector<Chapter> chapters;
    PublishingInfo publishing;
    bool isKept = false;  // the user chose to keep the project

    // An untitled project of an empty recording, as a file holding nothing readable gives.
    Project() : Project("Untitled", 0) {}
    // A new project: one clip over the whole recording (at least Clip::minDuration long),
    // everything else at its default. Does not normalize; stores the duration unchanged.
    Project(std::string name, double sourceDuration);

    // Brings the project into its invariants (see project.cpp). Idempotent; never fails.
    void normalize();

    // Sum of the clips' output lengths; 0 without clips.
    double outputDuration() const;
    TimelineMapper mapper() const { return TimelineMapper(clips); }

    // The repair every segment track gets: sorted by start (stable), clamped to [0, d], an
    // overlap cut back in favour of the later segment, segments under 0.01 s dropped.
    template <TimedSegment S>
    static std::vector<S> normalized(std::vector<S> segments, double duration);

    // What is inconsistent, one text per finding in a fixed order; empty when consistent.
    // A diagnostic only: nothing depends on it.
    std::vector<std::string> validationErrors() const;

    friend bool operator==(const Project&, const Project&) = default;
};

template <TimedSegment S>
std::vector<S> Project::normalized(std::vector<S> segments, double d) {
    std::stable_sort(segments.begin(), segments.end(), [](const S& a, const S& b) { return a.start < b.start; });
    std::vector<S> out;
    out.reserve(segments.size());
    for (S& s : segments) {
        // max(0, x) first so that a NaN time becomes 0 rather than spreading.
        s.start = std::min(d, std::max(0.0, static_cast<double>(s.start)));
        s.end = std::min(d, std::max(0.0, static_cast<double>(s.end)));
        if (!out.empty() && out.back().end > s.start) {
            out.back().end = s.start;
            if (out.back().end - out.back().start < minSegmentDuration) out.pop_back();
        }
        if (s.end - s.start >= minSegmentDuration) out.push_back(std::move(s));
    }
    return out;
}

}  // namespace qm
