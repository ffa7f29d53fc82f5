#pragma once
// Fixtures for the capture tests: a scratch folder, generated pictures and tones, and what
// a written movie holds.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/model/uuid.hpp"
#include "platform/media/audio_reader.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "platform/media/video_reader.hpp"
#include "../support/scratch_folder.hpp"

namespace qm::testing {

inline std::shared_ptr<PixelBuffer> solidPicture(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto picture = std::make_shared<PixelBuffer>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = picture->row(y) + x * 4;
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
    return picture;
}

// Pseudo-random pixels, which no encoder compresses well.
inline std::shared_ptr<PixelBuffer> noisePicture(int width, int height, std::uint32_t seed) {
    auto picture = std::make_shared<PixelBuffer>(width, height);
    std::uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x) {
            state = state * 1664525u + 1013904223u;
            picture->row(y)[x] = static_cast<std::uint8_t>(state >> 24);
        }
    return picture;
}

inline std::vector<float> tone(double frequency, int frames, int channels, std::int64_t firstFrame = 0,
                               double amplitude = 0.5) {
    std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const float v = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(firstFrame + i) / 48000.0));
        for (int c = 0; c < channels; ++c) samples[static_cast<std::size_t>(i) * channels + c] = v;
    }
    return samples;
}

// The presentation times of every frame that can be read, stopping quietly where a cut-off
// file ends.
inline std::vector<double> readableFrameTimes(const std::filesystem::path& path) {
    std::vector<double> times;
    try {
        VideoReader reader(path);
        while (auto frame = reader.nextFrame()) times.push_back(frame->time);
    } catch (const MediaError&) {
    }
    return times;
}

// The time of the last frame that can be read so far, 0 when none can.
inline double readableSeconds(const std::filesystem::path& path) {
    const auto times = readableFrameTimes(path);
    return times.empty() ? 0.0 : times.back();
}

inline std::optional<VideoFrame> firstFrame(const std::filesystem::path& path) {
    VideoReader reader(path);
    return reader.nextFrame();
}

// Mono samples of a sound file at 48 kHz, or what could be read of them.
inline std::vector<float> readMono(const std::filesystem::path& path) {
    std::vector<float> samples;
    try {
        AudioReader reader(path, 48000, 1);
        reader.readAll(samples);
    } catch (const MediaError&) {
    }
    return samples;
}

// The frequency of a tone, from its zero crossings (with a little hysteresis, so that coding
// noise around zero does not count) inside the 10 ms windows that carry sound (a recorder
// fills what its source did not deliver with silence).
inline double dominantFrequency(const std::vector<float>& samples) {
    int crossings = 0;
    std::size_t sounding = 0;
    int side = 0;  // the sign of the last sample clearly away from zero
    for (std::size_t start = 0; start + 480 <= samples.size(); start += 480) {
        double sum = 0;
        for (std::size_t i = start; i < start + 480; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        if (sum / 480 < 1e-4) {
            side = 0;
            continue;
        }
        sounding += 480;
        for (std::size_t i = start; i < start + 480; ++i) {
            const int now = samples[i] > 0.02f ? 1 : samples[i] < -0.02f ? -1 : 0;
            if (now == 0) continue;
            if (side != 0 && now != side) ++crossings;
            side = now;
        }
    }
    return sounding == 0 ? 0 : crossings / 2.0 / (static_cast<double>(sounding) / 48000.0);
}

// The frequency of a tone whose player may fall silent for moments (on busy cores): the mean
// time between zero crossings (with the same hysteresis) inside stretches of sound, leaving
// out the spans more than half again as long or short as the usual one, where the tone stops
// or starts inside a 10 ms window. For recordings that must hold no cut, see
// dominantFrequency, which a cut moves.
inline double toneFrequency(const std::vector<float>& samples) {
    std::vector<std::size_t> halfPeriods;
    int side = 0;
    std::optional<std::size_t> last;  // the last crossing in this stretch of sound
    for (std::size_t start = 0; start + 480 <= samples.size(); start += 480) {
        double sum = 0;
        for (std::size_t i = start; i < start + 480; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        if (sum / 480 < 1e-4) {
            side = 0;
            last.reset();
            continue;
        }
        for (std::size_t i = start; i < start + 480; ++i) {
            const int now = samples[i] > 0.02f ? 1 : samples[i] < -0.02f ? -1 : 0;
            if (now == 0) continue;
            if (side != 0 && now != side) {
                if (last) halfPeriods.push_back(i - *last);
                last = i;
            }
            side = now;
        }
    }
    if (halfPeriods.size() < 10) return 0;
    std::vector<std::size_t> sorted = halfPeriods;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
    const double usual = static_cast<double>(sorted[sorted.size() / 2]);
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t h : halfPeriods) {
        const double span = static_cast<double>(h);
        if (span < usual / 1.5 || span > usual * 1.5) continue;
        sum += span;
        ++count;
    }
    return count == 0 ? 0 : 48000.0 / (2.0 * sum / static_cast<double>(count));
}

// The share of 10 ms windows that carry sound.
inline double soundingShare(const std::vector<float>& samples) {
    std::size_t windows = 0, sounding = 0;
    for (std::size_t start = 0; start + 480 <= samples.size(); start += 480, ++windows) {
        double sum = 0;
        for (std::size_t i = start; i < start + 480; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        if (sum / 480 >= 1e-4) ++sounding;
    }
    return windows == 0 ? 0 : static_cast<double>(sounding) / static_cast<double>(windows);
}

inline double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

}  // namespace qm::testing
