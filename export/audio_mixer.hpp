#pragma once
// Plays the sound of a built composition as one stream: every audio track is read along its
// edit list (source ranges at their speeds, with the pitch kept; empty time as silence),
// shaped by its volume envelope and summed, as 48 kHz interleaved stereo float. The sum passes
// a look-ahead limiter, so it never goes past -1 dBFS, even once encoded.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/export/composition.hpp"
#include "export/audio_limiter.hpp"

namespace qm {

// Sound of one media file in its own time, already at the mixer's rate and layout.
class AudioSourceStream {
public:
    virtual ~AudioSourceStream() = default;
    // The next read starts at this source time (seconds).
    virtual void seek(double seconds) = 0;
    // Fills up to `frames` interleaved stereo frames; fewer (0 at the end) when the file ends.
    virtual std::size_t read(float* out, std::size_t frames) = 0;
};

// Opens the sound of a file; throws when the file cannot be read.
using AudioSourceOpener = std::function<std::unique_ptr<AudioSourceStream>(const std::filesystem::path&)>;

class AudioMixer {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;

    // Opens every audio track of the composition through `opener` (errors are thrown here).
    AudioMixer(const BuiltComposition& built, const AudioSourceOpener& opener);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    bool hasSound() const { return !tracks_.empty(); }
    // Length of the mix in frames: the end of its longest audio track.
    long long totalFrames() const { return totalFrames_; }
    long long framesRead() const { return position_; }

    // Fills up to `frames` frames; returns how many (0 once the mix is over).
    std::size_t read(float* out, std::size_t frames);

private:
    class Track;
    // The tracks summed from frame `at` (silence past the end of the mix).
    void renderSum(float* out, std::size_t frames, long long at);

    std::vector<std::unique_ptr<Track>> tracks_;
    long long totalFrames_ = 0;
    long long position_ = 0;
    std::vector<float> scratch_;
    AudioLimiter limiter_{channels, sampleRate};
    bool primed_ = false;
};

// Frames of the mixer's rate at time t, rounded to the nearest frame.
long long audioFrameAt(double seconds);

}  // namespace qm
