#pragma once
// Keeps a sum of sounds below a ceiling without clipping it: a look-ahead peak limiter for
// interleaved float frames. The gain starts falling a few milliseconds before a peak arrives,
// so no sample passes the ceiling, and recovers smoothly after it; a signal that never
// reaches the ceiling comes out unchanged, only later by the look-ahead.
#include <cstddef>
#include <deque>
#include <vector>

namespace qm {

class AudioLimiter {
public:
    // -1.2 dBFS: the exported sound must stay at or under -1 dBFS once decoded, and the sound
    // encoder's output swings a little past the samples it was given.
    static constexpr float defaultCeiling = 0.870964f;

    AudioLimiter(int channels, int sampleRate, float ceiling = defaultCeiling, double lookAheadSeconds = 0.005,
                 double releaseSeconds = 0.08);

    // Frames by which the output trails the input.
    std::size_t delayFrames() const { return lookAhead_; }

    // Takes `frames` frames from `in` and writes as many to `out` (which may be `in`), each
    // one `delayFrames()` frames older than the input of the same call; the first output is
    // silence. Feed silence at the end to drain the last frames.
    void process(const float* in, float* out, std::size_t frames);

private:
    int channels_;
    float ceiling_;
    std::size_t lookAhead_;
    double releaseStep_;
    // The delayed samples (a ring of lookAhead_ frames).
    std::vector<float> delay_;
    std::size_t delayAt_ = 0;
    // The gains each input frame needs, and the smallest over the look-ahead window kept as
    // a rising-value queue of (frame, gain).
    std::deque<std::pair<long long, double>> window_;
    long long frame_ = 0;
    double released_ = 1.0;
    // The window's minimum averaged over the look-ahead: the gain eases into each peak.
    std::vector<double> ramp_;
    std::size_t rampAt_ = 0;
    double rampSum_;
};

}  // namespace qm
