#pragma once
// Small fixtures for the media tests: a scratch folder per test and generated movies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/model/uuid.hpp"
#include "platform/media/movie_writer.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "../../support/scratch_folder.hpp"

namespace qm::testing {

inline MovieWriterSettings videoSettings(int width, int height, int fps = 30) {
    VideoEncoding video;
    video.width = width;
    video.height = height;
    video.frameRate = fps;
    MovieWriterSettings settings;
    settings.video = video;
    return settings;
}

inline MovieWriterSettings soundSettings(int sampleRate, int channels, std::int64_t bitRate = 128000) {
    AudioEncoding audio;
    audio.sampleRate = sampleRate;
    audio.channels = channels;
    audio.bitRate = bitRate;
    MovieWriterSettings settings;
    settings.audio = audio;
    return settings;
}

inline void fill(PixelBuffer& picture, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t* p = picture.row(y) + x * 4;
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = 255;
        }
}

// Frame i is a flat grey of level 10 + 20 i (so frames can be told apart after decoding).
inline std::uint8_t greyOfFrame(int i) { return static_cast<std::uint8_t>(10 + 20 * (i % 12)); }

inline void writeGreyMovie(const std::filesystem::path& path, int frames, int fps, MovieWriterSettings settings = {},
                           int width = 64, int height = 48) {
    if (!settings.video) {
        VideoEncoding video;
        video.width = width;
        video.height = height;
        video.frameRate = fps;
        settings.video = video;
    }
    MovieWriter writer(path, settings);
    PixelBuffer picture(settings.video->width, settings.video->height);
    for (int i = 0; i < frames; ++i) {
        const std::uint8_t level = greyOfFrame(i);
        fill(picture, level, level, level);
        writer.appendVideoFrame(picture, i);
    }
    if (settings.audio) {
        const int channels = settings.audio->channels;
        const int rate = settings.audio->sampleRate;
        const auto total = static_cast<std::size_t>(static_cast<double>(frames) / fps * rate);
        std::vector<float> samples(total * static_cast<std::size_t>(channels));
        for (std::size_t i = 0; i < total; ++i)
            for (int c = 0; c < channels; ++c)
                samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                    0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate));
        writer.appendAudio(samples);
    }
    writer.finish();
}

}  // namespace qm::testing
