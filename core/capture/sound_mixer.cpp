#include "core/capture/sound_mixer.hpp"

#include <algorithm>
#include <cstdlib>

namespace qm {

SoundMixer::SoundMixer(int channels, int sampleRate, std::int64_t holdBackFrames)
    : channels_(std::max(1, channels)), sampleRate_(sampleRate), holdBack_(holdBackFrames) {}

void SoundMixer::add(std::uint32_t source, std::span<const float> interleaved, std::int64_t startFrame) {
    const auto frames = static_cast<std::int64_t>(interleaved.size()) / channels_;
    if (frames <= 0) return;
    if (auto it = expected_.find(source); it != expected_.end() && std::llabs(startFrame - it->second) <= sampleRate_ / 50)
        startFrame = it->second;
    expected_[source] = startFrame + frames;
    if (!mixStart_) mixStart_ = startFrame;
    std::int64_t skip = std::max<std::int64_t>(0, *mixStart_ - startFrame);
    if (skip >= frames) return;  // all of it was handed out already
    const std::int64_t offset = startFrame + skip - *mixStart_;
    const auto needed = static_cast<std::size_t>((offset + frames - skip) * channels_);
    if (buffer_.size() < needed) buffer_.resize(needed, 0.0f);
    const auto base = static_cast<std::size_t>(offset * channels_);
    const auto first = static_cast<std::size_t>(skip * channels_);
    for (std::size_t i = first; i < interleaved.size(); ++i) buffer_[base + i - first] += interleaved[i];
    newestEnd_ = std::max(newestEnd_, startFrame + frames);
}

std::optional<SoundMixer::Block> SoundMixer::takeUntil(std::int64_t endFrame) {
    if (!mixStart_ || endFrame <= *mixStart_) return std::nullopt;
    const auto available = static_cast<std::int64_t>(buffer_.size()) / channels_;
    const std::int64_t frames = std::min(endFrame - *mixStart_, available);
    if (frames <= 0) return std::nullopt;
    Block block;
    block.startFrame = *mixStart_;
    const auto count = static_cast<std::size_t>(frames * channels_);
    block.samples.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
    *mixStart_ += frames;
    return block;
}

std::optional<SoundMixer::Block> SoundMixer::takeReady() { return takeUntil(newestEnd_ - holdBack_); }

std::optional<SoundMixer::Block> SoundMixer::takeAll() { return takeUntil(newestEnd_); }

}  // namespace qm
