#include "export/audio_mixer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "export/audio_time_stretch.hpp"

namespace qm {

long long audioFrameAt(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    return std::llround(seconds * AudioMixer::sampleRate);
}

namespace {
constexpr int kChannels = AudioMixer::channels;
// Gains are evaluated at the ends of blocks this long and interpolated in between.
constexpr std::size_t kGainBlock = 64;
constexpr std::size_t kReadChunk = 4096;
}  // namespace

class AudioMixer::Track {
public:
    Track(const CompositionTrack& track, std::optional<AudioMixInputParameters> params,
          std::unique_ptr<AudioSourceStream> source)
        : track_(track), params_(std::move(params)), source_(std::move(source)) {}

    long long endFrame() const { return track_.segments.empty() ? 0 : audioFrameAt(track_.segments.back().outputEnd()); }

    // Writes `frames` frames of this track, starting at output frame `position`; calls
    // come in order without gaps.
    void render(float* out, std::size_t frames, long long position) {
        std::size_t done = 0;
        while (done < frames) {
            const long long at = position + static_cast<long long>(done);
            if (!enterSegmentAt(at)) {
                std::fill(out + done * kChannels, out + frames * kChannels, 0.0f);
                break;
            }
            const long long segmentEnd = audioFrameAt(track_.segments[segment_].outputEnd());
            const auto n = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(frames - done), segmentEnd - at));
            produce(out + done * kChannels, n);
            done += n;
        }
        applyGain(out, frames, position);
    }

private:
    // Makes the segment holding output frame `at` current; false past the last segment.
    bool enterSegmentAt(long long at) {
        while (segment_ < track_.segments.size()) {
            const auto& seg = track_.segments[segment_];
            const long long end = audioFrameAt(seg.outputEnd());
            if (at < end) {
                if (!entered_) begin(seg);
                return true;
            }
            ++segment_;
            entered_ = false;
        }
        return false;
    }

    void begin(const CompositionSegment& seg) {
        entered_ = true;
        stretch_.reset();
        sourceRemaining_ = 0;
        if (!seg.source) return;
        source_->seek(seg.source->start);
        sourceRemaining_ = std::max<long long>(0, audioFrameAt(seg.source->end) - audioFrameAt(seg.source->start));
        const double speed = seg.speed();
        if (std::abs(speed - 1.0) > 1e-6) stretch_ = std::make_unique<AudioTimeStretch>(kChannels, speed);
    }

    std::size_t readSource(float* out, std::size_t frames) {
        const auto want = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(frames), sourceRemaining_));
        std::size_t got = 0;
        while (got < want) {
            const std::size_t n = source_->read(out + got * kChannels, want - got);
            if (n == 0) break;
            got += n;
        }
        sourceRemaining_ -= static_cast<long long>(got);
        if (got < want) sourceRemaining_ = 0;  // the file ended early: the rest is silence
        return got;
    }

    void produce(float* out, std::size_t frames) {
        const auto& seg = track_.segments[segment_];
        std::size_t got = 0;
        if (!seg.source) {
            got = 0;
        } else if (!stretch_) {
            got = readSource(out, frames);
        } else {
            chunk_.resize(kReadChunk * kChannels);
            while (stretch_->available() < frames && !stretch_->isFinished()) {
                const std::size_t n = sourceRemaining_ > 0 ? readSource(chunk_.data(), kReadChunk) : 0;
                if (n == 0) {
                    stretch_->finish();
                } else {
                    stretch_->push(chunk_.data(), n);
                }
            }
            got = stretch_->pull(out, frames);
        }
        std::fill(out + got * kChannels, out + frames * kChannels, 0.0f);
    }

    void applyGain(float* out, std::size_t frames, long long position) const {
        if (!params_) return;
        const double rate = AudioMixer::sampleRate;
        for (std::size_t b = 0; b < frames; b += kGainBlock) {
            const std::size_t n = std::min(kGainBlock, frames - b);
            const long long f0 = position + static_cast<long long>(b);
            const float g0 = params_->volumeAt(static_cast<double>(f0) / rate);
            const float g1 = params_->volumeAt(static_cast<double>(f0 + static_cast<long long>(n)) / rate);
            for (std::size_t i = 0; i < n; ++i) {
                const float g = g0 + (g1 - g0) * (static_cast<float>(i) / static_cast<float>(n));
                for (int c = 0; c < kChannels; ++c) out[(b + i) * kChannels + c] *= g;
            }
        }
    }

    CompositionTrack track_;
    std::optional<AudioMixInputParameters> params_;
    std::unique_ptr<AudioSourceStream> source_;
    std::size_t segment_ = 0;
    bool entered_ = false;
    long long sourceRemaining_ = 0;
    std::unique_ptr<AudioTimeStretch> stretch_;
    std::vector<float> chunk_;
};

AudioMixer::AudioMixer(const BuiltComposition& built, const AudioSourceOpener& opener) {
    for (const auto* track : built.composition.tracksOfType(CompositionMediaType::audio)) {
        std::optional<AudioMixInputParameters> params;
        if (built.audioMix) {
            if (const auto* p = built.audioMix->parametersFor(track->trackID)) params = *p;
        }
        tracks_.push_back(std::make_unique<Track>(*track, std::move(params), opener(track->file)));
        totalFrames_ = std::max(totalFrames_, tracks_.back()->endFrame());
    }
}

AudioMixer::~AudioMixer() = default;

void AudioMixer::renderSum(float* out, std::size_t frames, long long at) {
    std::fill(out, out + frames * kChannels, 0.0f);
    // Past the end of the mix only silence drains the limiter.
    const auto n = static_cast<std::size_t>(std::clamp<long long>(totalFrames_ - at, 0, static_cast<long long>(frames)));
    if (n == 0) return;
    scratch_.resize(n * kChannels);
    for (auto& track : tracks_) {
        track->render(scratch_.data(), n, at);
        for (std::size_t i = 0; i < n * kChannels; ++i) out[i] += scratch_[i];
    }
}

std::size_t AudioMixer::read(float* out, std::size_t frames) {
    const auto n = static_cast<std::size_t>(std::clamp<long long>(totalFrames_ - position_, 0, static_cast<long long>(frames)));
    if (n == 0) return 0;
    // The limiter trails its input by its look-ahead: the sum runs that far ahead of what is
    // handed out, and the first frames it gives back (silence) are dropped once.
    if (!primed_) {
        std::vector<float> lead(limiter_.delayFrames() * kChannels);
        renderSum(lead.data(), limiter_.delayFrames(), 0);
        limiter_.process(lead.data(), lead.data(), limiter_.delayFrames());
        primed_ = true;
    }
    renderSum(out, n, position_ + static_cast<long long>(limiter_.delayFrames()));
    // Whatever the voices, clicks and music add up to, the encoder gets a sound under the
    // limiter's ceiling, and a sound already under it unchanged.
    limiter_.process(out, out, n);
    position_ += static_cast<long long>(n);
    return n;
}

}  // namespace qm
