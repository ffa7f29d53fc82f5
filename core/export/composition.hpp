#pragma once
// A project laid out as playable tracks in output time: for every media file, an edit list
// of source ranges (or empty time) placed end to end, and for sound an envelope of volume
// points and ramps. These values are what the preview plays and what the export mixes.
#include <filesystem>
#include <optional>
#include <vector>

#include "core/model/clip.hpp"
#include "core/model/geometry.hpp"

namespace qm {

// Every time of a composition is held at this many ticks a second.
inline constexpr int compositionTimescale = 60000;

// Seconds rounded to the nearest composition tick.
double compositionTime(double seconds);

enum class CompositionMediaType { video, audio };

// How a track's sound is kept in pitch when a segment plays faster or slower.
enum class TimePitchAlgorithm { spectral };

// One placed piece of a track. `source` absent: empty time (no picture, silence).
struct CompositionSegment {
    double outputStart = 0;
    double outputDuration = 0;
    std::optional<TimeRange> source;

    double outputEnd() const { return outputStart + outputDuration; }
    // Source seconds per output second; 1 for empty time.
    double speed() const;
    friend bool operator==(const CompositionSegment&, const CompositionSegment&) = default;
};

struct CompositionTrack {
    int trackID = 0;
    CompositionMediaType mediaType = CompositionMediaType::audio;
    std::filesystem::path file;  // the media file the source ranges are read from
    std::vector<CompositionSegment> segments;

    double duration() const { return segments.empty() ? 0.0 : segments.back().outputEnd(); }
    // The source time whose picture the track shows at output time `t`: in a source range the
    // time it plays there; in empty time the end of the latest range before it, whose last
    // picture stays. None before any source range and outside the track. A segment's end
    // belongs to the next segment, the track's end to the last.
    std::optional<double> pictureTimeAt(double t) const;
    friend bool operator==(const CompositionTrack&, const CompositionTrack&) = default;
};

struct Composition {
    std::vector<CompositionTrack> tracks;

    double duration() const;
    std::vector<const CompositionTrack*> tracksOfType(CompositionMediaType type) const;
    friend bool operator==(const Composition&, const Composition&) = default;
};

struct AudioVolumePoint {
    double time = 0;
    float volume = 1;
    friend bool operator==(const AudioVolumePoint&, const AudioVolumePoint&) = default;
};

struct AudioVolumeRamp {
    double start = 0;
    double duration = 0;
    float fromVolume = 1;
    float toVolume = 1;
    friend bool operator==(const AudioVolumeRamp&, const AudioVolumeRamp&) = default;
};

// The mix settings of one audio track: volumes set at points in time, linear ramps, and the
// time-pitch algorithm for its time-scaled stretches.
struct AudioMixInputParameters {
    int trackID = 0;
    std::vector<AudioVolumePoint> volumePoints;
    std::vector<AudioVolumeRamp> volumeRamps;
    std::optional<TimePitchAlgorithm> timePitchAlgorithm;

    // The gain at output time t: inside a ramp, linear between its ends; otherwise the
    // latest point or ramp end at or before t; 1 before anything was set.
    float volumeAt(double t) const;
    friend bool operator==(const AudioMixInputParameters&, const AudioMixInputParameters&) = default;
};

struct AudioMix {
    std::vector<AudioMixInputParameters> inputParameters;

    const AudioMixInputParameters* parametersFor(int trackID) const;
    friend bool operator==(const AudioMix&, const AudioMix&) = default;
};

struct BuiltComposition {
    Composition composition;
    std::optional<AudioMix> audioMix;
    bool hasVideo = false;
    friend bool operator==(const BuiltComposition&, const BuiltComposition&) = default;
};

// ---- Layout -------------------------------------------------------------------------------

// Lays a source track of `availableLength` seconds out over the clips, in output time from 0:
// every clip fills its whole output length; the part of it the track covers is a source
// range played at the clip's speed, the rest is empty time (shortfalls of 1 ms or less are
// not padded). With `muteAboveSpeed`, a clip faster than that becomes empty time.
std::vector<CompositionSegment> layOutClipByClip(const std::vector<Clip>& clips, double availableLength,
                                                 std::optional<double> muteAboveSpeed);

// The music loop laid along [0, outputDuration): passes from the loop's start, the last one cut.
std::vector<CompositionSegment> layOutMusicLoop(double outputDuration, double loopLength);

// Speech spans in output time merged where they lie less than 0.5 s apart (overlaps included).
std::vector<TimeRange> mergedDuckSpans(const std::vector<TimeRange>& outputSpans);

// The music bed's envelope: `base` at 0, a dip to a quarter of it around each speech span
// when ducking, and a fade to silence over the last second when the output is longer than 1 s.
AudioMixInputParameters musicMixParameters(int trackID, double musicVolume, bool duck,
                                           const std::vector<TimeRange>& mergedSpans, double outputDuration);

}  // namespace qm
