#pragma once
// One sample a source hands to a track writer: a picture (BGRA) or a block of interleaved
// 32-bit float sound. The data is shared, never copied on its way to the encoder.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/pixel_buffer.hpp"

namespace qm {

struct CaptureSample {
    std::shared_ptr<const PixelBuffer> picture;
    std::shared_ptr<const std::vector<float>> sound;  // interleaved, `channels` per frame
    int channels = 0;
    int sampleRate = 48000;

    static CaptureSample video(std::shared_ptr<const PixelBuffer> picture) {
        CaptureSample s;
        s.picture = std::move(picture);
        return s;
    }
    static CaptureSample audio(std::shared_ptr<const std::vector<float>> interleaved, int channels,
                               int sampleRate = 48000) {
        CaptureSample s;
        s.sound = std::move(interleaved);
        s.channels = channels;
        s.sampleRate = sampleRate;
        return s;
    }

    bool isVideo() const { return picture != nullptr; }
    bool isValid() const {
        return (picture && picture->width > 0 && picture->height > 0) ||
               (sound && channels > 0 && sampleRate > 0 && !sound->empty());
    }
    std::int64_t frameCount() const { return sound && channels > 0 ? static_cast<std::int64_t>(sound->size()) / channels : 0; }
};

}  // namespace qm
