#include "export/audio_limiter.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qm {

AudioLimiter::AudioLimiter(int channels, int sampleRate, float ceiling, double lookAheadSeconds, double releaseSeconds)
    : channels_(std::max(channels, 1)),
      ceiling_(ceiling),
      lookAhead_(std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(lookAheadSeconds * sampleRate)))),
      releaseStep_(1.0 - std::exp(-1.0 / std::max(1.0, releaseSeconds * sampleRate))),
      delay_(lookAhead_ * static_cast<std::size_t>(channels_), 0.0f),
      ramp_(lookAhead_ + 1, 1.0),
      rampSum_(static_cast<double>(lookAhead_ + 1)) {}

void AudioLimiter::process(const float* in, float* out, std::size_t frames) {
    const auto ch = static_cast<std::size_t>(channels_);
    const auto span = static_cast<long long>(lookAhead_);
    for (std::size_t f = 0; f < frames; ++f) {
        // The gain this frame needs to stay under the ceiling.
        float peak = 0;
        for (std::size_t c = 0; c < ch; ++c) {
            const float v = in[f * ch + c];
            peak = std::max(peak, std::isfinite(v) ? std::abs(v) : 0.0f);
        }
        const double need = peak > ceiling_ ? static_cast<double>(ceiling_) / peak : 1.0;
        // Smallest need over the frames from the one leaving the delay line to this one.
        while (!window_.empty() && window_.back().second >= need) window_.pop_back();
        window_.emplace_back(frame_, need);
        while (window_.front().first < frame_ - span) window_.pop_front();
        // Falls at once, rises with the release time; never above the window's minimum.
        released_ = std::min(window_.front().second, released_ + (1.0 - released_) * releaseStep_);
        // The last hundred-thousandth (far below hearing) is closed at once, so a sound
        // comes out exactly as it went in soon after a peak.
        if (released_ > 1.0 - 1e-5 && window_.front().second >= 1.0) released_ = 1.0;
        // Averaging the last lookAhead_ + 1 values of a quantity each of which is at most the
        // need of the frame leaving the delay line keeps the gain at most that need too.
        rampSum_ += released_ - ramp_[rampAt_];
        ramp_[rampAt_] = released_;
        rampAt_ = (rampAt_ + 1) % ramp_.size();
        // A running sum drifts; summing afresh once a round keeps a run of ones exactly one.
        if (rampAt_ == 0) rampSum_ = std::accumulate(ramp_.begin(), ramp_.end(), 0.0);
        const double gain = std::min(1.0, rampSum_ / static_cast<double>(ramp_.size()));

        float* slot = delay_.data() + delayAt_ * ch;
        for (std::size_t c = 0; c < ch; ++c) {
            const float v = in[f * ch + c];
            const float leaving = slot[c];
            slot[c] = std::isfinite(v) ? v : 0.0f;
            // The sum of a few hundred doubles drifts by far less than this margin.
            out[f * ch + c] = std::clamp(static_cast<float>(leaving * gain), -ceiling_, ceiling_);
        }
        delayAt_ = (delayAt_ + 1) % lookAhead_;
        ++frame_;
    }
}

}  // namespace qm
