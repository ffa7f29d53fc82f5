#pragma once
// Where a sound track holds speech: stretches that are louder than the track's own noise
// floor and contain voiced (periodic, speech-pitched) sound. Steady noise, hiss, hum that
// never rises above itself, clicks and knocks make no region, so the recogniser never hears
// them as words.
#include <cstddef>
#include <span>
#include <vector>

namespace qm {

struct SampleRange {
    std::size_t start = 0;  // first sample
    std::size_t end = 0;    // one past the last sample
    friend bool operator==(const SampleRange&, const SampleRange&) = default;
};

struct VoicedRegions {
    // Analysis frames: 10 ms apart, 30 ms long.
    static constexpr double frameStep = 0.010;
    // A frame is loud above max(4 × the 10th-percentile frame level, -50 dBFS).
    static constexpr float minimumLevel = 0.0031623f;
    // Pitch the voicing test looks for, in Hz.
    static constexpr double lowestPitch = 60, highestPitch = 400;
    // How periodic a frame must be (normalised autocorrelation at its best pitch lag).
    static constexpr float voicedCorrelation = 0.55f;
    // Loud frames closer than this (seconds) belong to one stretch.
    static constexpr double bridge = 0.35;
    // A stretch is speech when at least this much of it (seconds) is voiced.
    static constexpr double minimumVoiced = 0.06;
    // Sound kept around each region (seconds), so word edges are not cut.
    static constexpr double leadIn = 0.25, tail = 0.35;

    // The speech regions of mono `samples` at `rate` samples per second, in order, apart
    // from each other, padded by leadIn and tail within the samples.
    static std::vector<SampleRange> find(std::span<const float> samples, int rate);

    // Whether the 30 ms frame starting at `start` is periodic with a speech pitch.
    static bool isVoiced(std::span<const float> samples, std::size_t start, int rate);
};

}  // namespace qm
