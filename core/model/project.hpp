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

#include "core/model/audio_settings.hpp"
#include "core/model/brand_settings.hpp"
#include "core/model/callout.hpp"
#include "core/model/caption_settings.hpp"
#include "core/model/chapter.hpp"
#include "core/model/clip.hpp"
#include "core/model/export_settings.hpp"
#include "core/model/keystroke_settings.hpp"
#include "core/model/look_settings.hpp"
#include "core/model/segments.hpp"
#include "core/model/timed_segment.hpp"
#include "core/model/transcript.hpp"

#include <functional>
#include <set>
#include <utility>

namespace qm {

// What the editing operations at the end of Project take from the folders that do the work:
// the input logs of the package, the zoom planners and the idle-time rule of editing, and the
// timeline mapper of motion. Their own headers define them; whoever calls an operation has
// them at hand already.
struct AIZoomPlan;
struct AutoZoomParameters;
struct ClickEvent;
struct ElementHit;
struct KeyEvent;
class TimelineMapper;
struct TightenMode;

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

    // The repair every segment track gets: sorted by start (stable), clamped to [0, d], an
    // overlap cut back in favour of the later segment, segments under 0.01 s dropped.
    template <TimedSegment S>
    static std::vector<S> normalized(std::vector<S> segments, double duration);

    // What is inconsistent, one text per finding in a fixed order; empty when consistent.
    // A diagnostic only: nothing depends on it.
    std::vector<std::string> validationErrors() const;

    friend bool operator==(const Project&, const Project&) = default;

    // ==== Editing operations ====================================================================
    // What the timeline, the inspector, the sheets and the AI commands call. They work in place,
    // never fail and do not normalize: an impossible request returns false or absent or leaves
    // the project unchanged, and the caller normalizes afterwards. Of the pieces of a cut clip,
    // the one that begins where the clip began keeps its id; every other piece gets a new one.

    // The edge of a clip or segment that a trim or resize moves.
    enum class ClipEdge { start, end };

    // ---- Clips (clip_editing.cpp) ----
    // Cuts the clip under an output time in two; false when either piece would be under
    // Clip::minDuration or there are no clips.
    bool splitAtOutput(double t);
    // False for an unknown id and for the last remaining clip.
    bool removeClip(const Uuid& id);
    // Moves one edge to a source time, kept between the neighbours and at least
    // Clip::minDuration from the other edge (the neighbour wins when they conflict).
    void trimClip(const Uuid& id, ClipEdge edge, double toSource);
    // Puts back the removed gap that TimelineMapper::removedGaps reports before clip
    // `beforeClip` (the trailing gap for the clip count), then merges compatible neighbours.
    // An index below 0 or above the clip count changes nothing.
    void restoreGap(std::int64_t beforeClip);
    // Joins touching neighbours (within 1e-9 s) that have the same properties.
    void mergeCompatibleNeighbours();
    void setSpeed(const Uuid& id, double speed);    // clamped to Clip::speedRange
    void setSpeedAll(double speed);
    void setVolume(const Uuid& id, double volume);  // clamped to Clip::volumeRange
    void setVolumeAll(double volume);
    // Cuts the source ranges out of the clips; rests under Clip::minDuration vanish. A cut
    // that would leave no clip has no effect at all.
    void removeSourceRanges(const std::vector<TimeRange>& ranges);
    // Gives the part of the recording inside the range its own clip (new id) at the speed.
    void applySpeed(const TimeRange& sourceRange, double speed, bool isTyping);
    // Cuts the words' footage, widened into the pauses around them, and marks them deleted.
    void deleteWords(const std::set<Uuid>& ids);
    // Sorted by start; overlapping and touching ranges joined.
    static std::vector<TimeRange> merged(std::vector<TimeRange> ranges);

    // ---- Idle time (dead_time.cpp) ----
    // Cuts the ranges out, or plays each of them at the mode's speed.
    void tighten(const std::vector<TimeRange>& ranges, const TightenMode& mode);

    // ---- Segment tracks (segment_editing.cpp) ----
    // Generic operations over one track in output time, instantiated for zoom, layout, mask
    // and callout segments. A segment whose source time lies wholly in removed gaps has no
    // output span: it blocks nothing and cannot be moved or resized.

    // The free output interval (lo, hi) around segment `index`; segments overlapping it limit
    // nothing.
    template <TimedSegment S>
    static std::pair<double, double> segmentBounds(const std::vector<S>& segments, std::size_t index,
                                                   const TimelineMapper& mapper);
    // Source range for a new segment of `length` output seconds at output time t in the free
    // gap around t; absent when t lies on a segment or the gap is shorter than minLength.
    template <TimedSegment S>
    static std::optional<TimeRange> placement(const std::vector<S>& segments, double atOutput, double length,
                                              double minLength, const TimelineMapper& mapper);
    // The list with one segment moved to start at an output time, keeping its output length,
    // between its neighbours.
    template <TimedSegment S>
    static std::vector<S> moved(std::vector<S> segments, const Uuid& id, double toOutputStart,
                                const TimelineMapper& mapper);
    // The list with one edge of a segment moved to an output time, at least minLength output
    // seconds long unless a neighbour leaves less room.
    template <TimedSegment S>
    static std::vector<S> resized(std::vector<S> segments, const Uuid& id, ClipEdge edge, double toOutput,
                                  double minLength, const TimelineMapper& mapper);

    // A new manual-origin zoom of 3 s at an output time; automatic when clicks fall inside.
    std::optional<Uuid> addZoomAtOutput(double t, const std::vector<ClickEvent>& clicks, ZoomStyle style);
    void moveZoom(const Uuid& id, double toOutputStart);
    void resizeZoom(const Uuid& id, ClipEdge edge, double toOutput);
    // Runs the edit on the zoom, clamps its level and marks it user-edited.
    void updateZoom(const Uuid& id, const std::function<void(ZoomSegment&)>& edit);
    void removeZoom(const Uuid& id);

    std::optional<Uuid> addLayoutAtOutput(double t);
    void moveLayout(const Uuid& id, double toOutputStart);
    void resizeLayout(const Uuid& id, ClipEdge edge, double toOutput);
    void updateLayout(const Uuid& id, const std::function<void(LayoutSegment&)>& edit);
    void removeLayout(const Uuid& id);

    std::optional<Uuid> addMaskAtOutput(double t, MaskKind kind);
    void moveMask(const Uuid& id, double toOutputStart);
    void resizeMask(const Uuid& id, ClipEdge edge, double toOutput);
    void updateMask(const Uuid& id, const std::function<void(MaskSegment&)>& edit);
    void removeMask(const Uuid& id);

    // Replaces the zooms planned from clicks with freshly planned ones (at the look's default
    // level), keeping user-edited and manual zooms and trimming new zooms around them.
    void regenerateZooms(const std::vector<ClickEvent>& clicks, Size2 sourcePointSize,
                         const AutoZoomParameters& parameters);

    // ---- AI zoom plans (ai_zoom_plan.cpp) ----
    // Replaces every zoom that is neither user-edited nor of manual origin with the plan's
    // sanitized zooms, trimmed around the kept ones, then normalizes.
    void applyAIZooms(const AIZoomPlan& plan, const std::vector<ClickEvent>& clicks);

    // ---- Retake (retake.cpp) ----
    // The project after the source range was recorded again as a take of `takeDuration`
    // seconds: the take gets its own clip, whatever lay inside the range goes, everything after
    // it moves by the change in length, and the take gets click zooms on request. Normalized.
    // The key logs before the splice (the recording's and the take's) are needed to keep the
    // switched-off keystrokes pointing at the same presses once the key log is rewritten.
    Project applyingRetake(const TimeRange& range, double takeDuration, const std::vector<ClickEvent>& takeClicks,
                           Size2 takePointSize, bool createZooms, const std::vector<KeyEvent>& oldKeyEvents,
                           const std::vector<KeyEvent>& takeKeyEvents) const;

    // ==== Callouts, step badges and redaction (callout_editing.cpp, redaction.cpp) =========

    // A new callout of 3 s (at least 0.4 s in a smaller gap) at an output time, numbered one
    // past the highest badge; absent when there is no room.
    std::optional<Uuid> addCalloutAtOutput(double t, CalloutKind kind, Point2 point);
    // Runs the edit on the callout in place; nothing is sorted or clamped.
    void updateCallout(const Uuid& id, const std::function<void(CalloutSegment&)>& edit);
    void moveCallout(const Uuid& id, double toOutputStart);
    // At least 0.4 output seconds long unless a neighbour leaves less room.
    void resizeCallout(const Uuid& id, ClipEdge edge, double toOutput);
    void removeCallout(const Uuid& id);
    // Replaces every step badge by one numbered badge per usable primary click (on the frame,
    // kept in the edit, at least 0.6 s after the last one), placed on the clicked element.
    void addStepBadges(const std::vector<ClickEvent>& clicks, const std::vector<ElementHit>& elements);
    // Replaces the automatic redaction masks by `redactions` (see masksApplyingRedactions),
    // then normalizes.
    void applyRedactions(const std::vector<MaskSegment>& redactions);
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
