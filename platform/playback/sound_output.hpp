#pragma once
// A stream of sound to the desktop's sound server: interleaved float frames written in
// order and played as they come. Without a sound server nothing can be opened.
#include <cstddef>
#include <memory>
#include <string>

namespace qm {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Queues the frames, waiting while the server's buffer is full; false on a failure.
    virtual bool write(const float* frames, std::size_t count) = 0;
    // Drops what is queued and not yet played.
    virtual void flush() = 0;
    // Seconds between a frame written now and its being heard.
    virtual double latency() const = 0;
};

// A stream of `channels` channels at `rate` frames a second, named `name` in the sound
// server's mixer; none when no sound server answers.
std::unique_ptr<SoundOutput> openSoundOutput(const std::string& name, int rate, int channels);

}  // namespace qm
