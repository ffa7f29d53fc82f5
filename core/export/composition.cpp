#include "core/export/composition.hpp"

#include <algorithm>
#include <cmath>

namespace qm {

double compositionTime(double seconds) {
    if (!std::isfinite(seconds)) return 0.0;
    return std::round(seconds * compositionTimescale) / compositionTimescale;
}

double CompositionSegment::speed() const {
    if (!source || outputDuration <= 0) return 1.0;
    return source->duration() / outputDuration;
}

std::optional<double> CompositionTrack::pictureTimeAt(double t) const {
    if (segments.empty() || !(t >= segments.front().outputStart) || t > duration()) return std::nullopt;
    const auto after = std::upper_bound(segments.begin(), segments.end(), t,
                                        [](double time, const CompositionSegment& s) { return time < s.outputStart; });
    const CompositionSegment& segment = *(after - 1);
    if (segment.source) {
        const double source = segment.source->start + (t - segment.outputStart) * segment.speed();
        return std::clamp(source, segment.source->start, segment.source->end);
    }
    for (auto it = after - 1; it != segments.begin();) {
        --it;
        if (it->source) return it->source->end;
    }
    return std::nullopt;
}

double Composition::duration() const {
    double d = 0;
    for (const auto& track : tracks) d = std::max(d, track.duration());
    return d;
}

std::vector<const CompositionTrack*> Composition::tracksOfType(CompositionMediaType type) const {
    std::vector<const CompositionTrack*> out;
    for (const auto& track : tracks) {
        if (track.mediaType == type) out.push_back(&track);
    }
    return out;
}

float AudioMixInputParameters::volumeAt(double t) const {
    // The latest thing that started at or before t decides; a ramp holds its end value after it.
    double latestStart = -1;
    float value = 1.0f;
    for (const auto& point : volumePoints) {
        if (point.time <= t && point.time >= latestStart) {
            latestStart = point.time;
            value = point.volume;
        }
    }
    for (const auto& ramp : volumeRamps) {
        if (ramp.start <= t && ramp.start >= latestStart) {
            latestStart = ramp.start;
            if (ramp.duration > 0 && t < ramp.start + ramp.duration) {
                const double u = (t - ramp.start) / ramp.duration;
                value = static_cast<float>(ramp.fromVolume + (ramp.toVolume - ramp.fromVolume) * u);
            } else {
                value = ramp.toVolume;
            }
        }
    }
    return value;
}

const AudioMixInputParameters* AudioMix::parametersFor(int trackID) const {
    for (const auto& p : inputParameters) {
        if (p.trackID == trackID) return &p;
    }
    return nullptr;
}

std::vector<CompositionSegment> layOutClipByClip(const std::vector<Clip>& clips, double availableLength,
                                                 std::optional<double> muteAboveSpeed) {
    std::vector<CompositionSegment> segments;
    double position = 0;
    auto addEmpty = [&](double length) {
        segments.push_back({position, length, std::nullopt});
        position = compositionTime(position + length);
    };
    for (const auto& clip : clips) {
        const double outputLength = (clip.sourceEnd - clip.sourceStart) / clip.speed;
        const double placedFull = compositionTime(outputLength);
        if (muteAboveSpeed && clip.speed > *muteAboveSpeed) {
            addEmpty(placedFull);
            continue;
        }
        const double s0 = std::min(clip.sourceStart, availableLength);
        const double s1 = std::min(clip.sourceEnd, availableLength);
        const double span = s1 - s0;
        if (!(span >= 0.001)) {
            addEmpty(placedFull);
            continue;
        }
        const TimeRange source{compositionTime(s0), compositionTime(s1)};
        const double placed = clip.speed != 1.0 ? compositionTime(span / clip.speed) : source.duration();
        segments.push_back({position, placed, source});
        position = compositionTime(position + placed);
        const double shortfall = outputLength - placed;
        if (shortfall > 0.001) addEmpty(compositionTime(shortfall));
    }
    return segments;
}

std::vector<CompositionSegment> layOutMusicLoop(double outputDuration, double loopLength) {
    std::vector<CompositionSegment> segments;
    if (!(loopLength > 0)) return segments;
    double t = 0;
    while (t < outputDuration - 0.001) {
        const double length = compositionTime(std::min(outputDuration - t, loopLength));
        if (length <= 0) break;
        segments.push_back({t, length, TimeRange{0, length}});
        t = compositionTime(t + length);
    }
    return segments;
}

std::vector<TimeRange> mergedDuckSpans(const std::vector<TimeRange>& outputSpans) {
    std::vector<TimeRange> kept;
    for (const auto& span : outputSpans) {
        if (!kept.empty() && span.start - kept.back().end < 0.5) {
            kept.back().end = std::max(kept.back().end, span.end);
        } else {
            kept.push_back(span);
        }
    }
    return kept;
}

AudioMixInputParameters musicMixParameters(int trackID, double musicVolume, bool duck,
                                           const std::vector<TimeRange>& mergedSpans, double outputDuration) {
    AudioMixInputParameters p;
    p.trackID = trackID;
    const float base = static_cast<float>(musicVolume);
    p.volumePoints.push_back({0.0, base});
    if (duck) {
        const float ducked = 0.25f * base;
        for (const auto& span : mergedSpans) {
            p.volumeRamps.push_back({compositionTime(std::max(span.start - 0.2, 0.0)), 0.2, base, ducked});
            p.volumeRamps.push_back({compositionTime(span.end), 0.2, ducked, base});
        }
    }
    if (outputDuration > 1.0) {
        // Speech in the last second must not undo the fade: its ramps give way to the fade,
        // which starts from whatever level the music has reached by then.
        const double fadeStart = compositionTime(outputDuration - 1.0);
        std::erase_if(p.volumeRamps, [&](const AudioVolumeRamp& r) { return r.start >= fadeStart; });
        p.volumeRamps.push_back({fadeStart, 1.0, p.volumeAt(fadeStart), 0.0f});
    }
    return p;
}

}  // namespace qm
