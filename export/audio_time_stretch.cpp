#include "export/audio_time_stretch.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace qm {

AudioTimeStretch::AudioTimeStretch(int channels, double speed, int windowFrames, int toleranceFrames)
    : channels_(std::max(1, channels)),
      speed_(std::isfinite(speed) && speed > 0 ? speed : 1.0),
      window_(std::max(8, windowFrames - windowFrames % 2)),
      hop_(window_ / 2),
      tolerance_(std::max(0, toleranceFrames)) {
    // A periodic Hann window: two of them at half-window spacing add up to exactly 1.
    window_weights_.resize(static_cast<std::size_t>(window_));
    for (int n = 0; n < window_; ++n) {
        window_weights_[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / window_));
    }
}

void AudioTimeStretch::push(const float* samples, std::size_t frames) {
    if (finished_ || frames == 0) return;
    input_.insert(input_.end(), samples, samples + frames * channels_);
    inputFrames_ += static_cast<long long>(frames);
    produce();
}

void AudioTimeStretch::finish() {
    if (finished_) return;
    finished_ = true;
    produce();
    // Everything accumulated is final now, including the fading tail of the last window.
    ready_ = acc_.size() / channels_;
}

std::size_t AudioTimeStretch::pull(float* out, std::size_t frames) {
    const std::size_t n = std::min(frames, ready_);
    if (n == 0) return 0;
    std::copy_n(acc_.begin(), n * channels_, out);
    acc_.erase(acc_.begin(), acc_.begin() + static_cast<std::ptrdiff_t>(n * channels_));
    accBase_ += static_cast<long long>(n);
    ready_ -= n;
    return n;
}

float AudioTimeStretch::at(long long index, int channel) const {
    if (index < inputBase_ || index >= inputFrames_) return 0.0f;
    return input_[static_cast<std::size_t>((index - inputBase_) * channels_ + channel)];
}

bool AudioTimeStretch::canMakeFrame() const {
    const long long nominal = std::llround(static_cast<double>(frameIndex_) * hop_ * speed_);
    if (finished_) return nominal < inputFrames_;
    long long needed = nominal + tolerance_ + window_;
    if (previousPos_ >= 0) needed = std::max(needed, previousPos_ + hop_ + hop_);
    return needed <= inputFrames_;
}

void AudioTimeStretch::channelSums(long long from, std::size_t count, std::vector<float>& into) const {
    into.assign(count, 0.0f);  // silence outside the input held
    const long long first = std::max(from, inputBase_);
    const long long end = std::min(from + static_cast<long long>(count), inputFrames_);
    for (long long index = first; index < end; ++index) {
        const float* frame = input_.data() + (index - inputBase_) * channels_;
        float sum = 0;
        for (int c = 0; c < channels_; ++c) sum += frame[c];
        into[static_cast<std::size_t>(index - from)] = sum;
    }
}

namespace {

// Two lanes of doubles, each worked on exactly as a lone double would be.
using DoublePair = double __attribute__((vector_size(16)));

DoublePair pairAt(const double* lanes) {
    DoublePair v;
    std::memcpy(&v, lanes, sizeof v);
    return v;
}

// How well the half window at each of `count` positions (`a` at the first, every `step`
// frames after it) lines up with the half window `b`, on every `stride`-th frame: the dot
// product over the root of the window's energy, 0 for silence. Positions go in pairs, a
// position and the next in the two lanes of `pairs`, two pairs at a time; each position
// keeps its own sums in frame order.
void scoreWindows(const float* a, std::size_t count, long long step, const float* b, int half, int stride,
                  std::vector<double>& pairs, double* scores) {
    const auto s = static_cast<std::ptrdiff_t>(step);
    auto score = [](double dot, double energy) { return energy > 0 ? dot / std::sqrt(energy) : 0.0; };
    std::size_t k = 0;
    if (count >= 4) {
        // Pair m holds a[m] and a[m + step], interleaved, for every frame a pair of positions reads.
        const std::size_t lastPair = (count / 4) * 4 - 2;
        const auto length = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(lastPair) * s + half);
        pairs.resize(2 * length);
        for (std::size_t m = 0; m < length; ++m) {
            pairs[2 * m] = a[m];
            pairs[2 * m + 1] = a[static_cast<std::ptrdiff_t>(m) + s];
        }
        for (; k + 4 <= count; k += 4) {
            const double* p0 = pairs.data() + 2 * static_cast<std::ptrdiff_t>(k) * s;
            const double* p1 = p0 + 4 * s;
            DoublePair d0{0, 0}, d1{0, 0}, e0{0, 0}, e1{0, 0};
            for (int n = 0; n < half; n += stride) {
                const double bn = b[n];
                const DoublePair x0 = pairAt(p0 + 2 * n), x1 = pairAt(p1 + 2 * n), bb{bn, bn};
                d0 += x0 * bb;
                d1 += x1 * bb;
                e0 += x0 * x0;
                e1 += x1 * x1;
            }
            scores[k] = score(d0[0], e0[0]);
            scores[k + 1] = score(d0[1], e0[1]);
            scores[k + 2] = score(d1[0], e1[0]);
            scores[k + 3] = score(d1[1], e1[1]);
        }
    }
    for (; k < count; ++k) {
        const float* ak = a + static_cast<std::ptrdiff_t>(k) * s;
        double dot = 0, energy = 0;
        for (int n = 0; n < half; n += stride) {
            const double x = ak[n];
            dot += x * b[n];
            energy += x * x;
        }
        scores[k] = score(dot, energy);
    }
}

}  // namespace

long long AudioTimeStretch::bestOffset(long long nominal) const {
    if (previousPos_ < 0 || tolerance_ == 0) return std::max(nominal, inputBase_);
    // The natural continuation of the previous window: what it would have played next.
    const long long target = previousPos_ + hop_;
    const long long lo = std::max(nominal - tolerance_, inputBase_);
    const long long hi = nominal + tolerance_;
    // Compare the overlapping half window on the channel sum: first every third position on
    // every other frame, then every position near the best of those on every frame.
    if (hi >= lo) channelSums(lo, static_cast<std::size_t>(hi - lo + hop_), candidates_);
    channelSums(target, static_cast<std::size_t>(hop_), continuation_);
    auto search = [&](long long from, long long to, long long step, int stride, long long start) {
        long long best = start;
        if (to < from) return best;
        const auto count = static_cast<std::size_t>((to - from) / step + 1);
        scores_.resize(count);
        scoreWindows(candidates_.data() + (from - lo), count, step, continuation_.data(), hop_, stride, pairs_, scores_.data());
        double bestScore = -std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < count; ++k) {
            if (scores_[k] > bestScore) {
                bestScore = scores_[k];
                best = from + static_cast<long long>(k) * step;
            }
        }
        return best;
    };
    const long long coarse = search(lo, hi, 3, 2, std::max(nominal, inputBase_));
    return search(std::max(coarse - 2, lo), std::min(coarse + 2, hi), 1, 1, coarse);
}

void AudioTimeStretch::makeFrame() {
    const long long nominal = std::llround(static_cast<double>(frameIndex_) * hop_ * speed_);
    const long long pos = bestOffset(nominal);
    const long long outPos = frameIndex_ * hop_;
    const std::size_t needed = static_cast<std::size_t>((outPos + window_ - accBase_) * channels_);
    if (acc_.size() < needed) acc_.resize(needed, 0.0f);
    float* dst = acc_.data() + (outPos - accBase_) * channels_;
    const bool held = pos >= inputBase_ && pos + window_ <= inputFrames_;
    const float* src = held ? input_.data() + (pos - inputBase_) * channels_ : nullptr;
    for (int n = 0; n < window_; ++n) {
        // The very first window starts at full weight so the sound does not fade in.
        const float w = (frameIndex_ == 0 && n < hop_) ? 1.0f : window_weights_[n];
        if (held) {
            for (int c = 0; c < channels_; ++c) dst[n * channels_ + c] += w * src[n * channels_ + c];
        } else {
            for (int c = 0; c < channels_; ++c) dst[n * channels_ + c] += w * at(pos + n, c);
        }
    }
    previousPos_ = pos;
    ++frameIndex_;
    ready_ = static_cast<std::size_t>(outPos + hop_ - accBase_);
}

void AudioTimeStretch::dropConsumedInput() {
    const long long nextNominal = std::llround(static_cast<double>(frameIndex_) * hop_ * speed_);
    long long keepFrom = nextNominal - tolerance_;
    if (previousPos_ >= 0) keepFrom = std::min(keepFrom, previousPos_ + hop_);
    keepFrom = std::min(keepFrom, inputFrames_);
    if (keepFrom - inputBase_ < 4096) return;  // drop in large steps only
    const auto drop = static_cast<std::ptrdiff_t>((keepFrom - inputBase_) * channels_);
    input_.erase(input_.begin(), input_.begin() + drop);
    inputBase_ = keepFrom;
}

void AudioTimeStretch::produce() {
    while (canMakeFrame()) makeFrame();
    dropConsumedInput();
}

}  // namespace qm
