#include "platform/media/audio_samples.hpp"

#include <cmath>
#include <string>

#include "platform/media/audio_reader.hpp"
#include "platform/media/sound_file.hpp"
#include "platform/media/media_error.hpp"

namespace qm {

namespace {

// A rate the decoder can produce: positive and finite, rounded to whole samples per second.
int readableRate(double sampleRate) {
    if (!std::isfinite(sampleRate) || sampleRate < 1 || sampleRate > 1'000'000)
        throw MediaError(MediaErrorCode::invalidSettings, "Sound cannot be read at a rate of " + std::to_string(sampleRate) + " per second.");
    return static_cast<int>(std::lround(sampleRate));
}

std::vector<float> load(const std::filesystem::path& url, double sampleRate, const CancellationCheck& isCancelled) {
    const int rate = readableRate(sampleRate);
    AudioReader reader(url, rate, 1);
    std::vector<float> samples;
    if (!reader.hasAudio()) return samples;
    if (!reader.readAll(samples, isCancelled)) throw CancellationError();
    return samples;
}

}  // namespace

std::vector<float> loadMonoSamples(const std::filesystem::path& url, double sampleRate,
                                   const CancellationCheck& isCancelled) {
    return load(url, sampleRate, isCancelled);
}

std::vector<float> loadMonoSamplesUninterrupted(const std::filesystem::path& url, double sampleRate) {
    return load(url, sampleRate, {});
}

void writeMonoCAF(std::span<const float> samples, const std::filesystem::path& url, double sampleRate) {
    if (!std::isfinite(sampleRate) || sampleRate < 1 || sampleRate > 1'000'000 || std::floor(sampleRate) != sampleRate)
        throw MediaError(MediaErrorCode::invalidSettings, "A sound file cannot be written at a rate of " + std::to_string(sampleRate) +
                                       " per second.");
    writeMonoFloatCaf(url, samples, static_cast<int>(sampleRate));
}

}  // namespace qm
