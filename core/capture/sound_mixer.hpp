#pragma once
// Mixes several sound streams into one track by their media time. Each stream's blocks
// follow on from its previous block unless their stamp says they belong more than 20 ms
// elsewhere, so small jitter in the stamps neither cuts nor pads the sound. Mixed sound is
// handed out once it lies a little behind the newest sound received.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace qm {

class SoundMixer {
public:
    struct Block {
        std::int64_t startFrame = 0;  // media time in sample frames
        std::vector<float> samples;   // interleaved
    };

    SoundMixer(int channels, int sampleRate = 48000, std::int64_t holdBackFrames = 4800);

    // Adds a block of stream `source` meant to start at `startFrame`. Sound for frames
    // already handed out is dropped.
    void add(std::uint32_t source, std::span<const float> interleaved, std::int64_t startFrame);
    // The mixed sound up to the hold-back point, if any.
    std::optional<Block> takeReady();
    // Everything mixed so far.
    std::optional<Block> takeAll();

    int channels() const { return channels_; }

private:
    std::optional<Block> takeUntil(std::int64_t endFrame);

    int channels_;
    int sampleRate_;
    std::int64_t holdBack_;
    std::optional<std::int64_t> mixStart_;  // the frame buffer_ begins at
    std::deque<float> buffer_;
    std::int64_t newestEnd_ = 0;
    std::map<std::uint32_t, std::int64_t> expected_;  // each stream's next frame
};

}  // namespace qm
