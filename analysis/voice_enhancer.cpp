#include "analysis/voice_enhancer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/media/audio_samples.hpp"
#include "platform/dsp/real_fft.hpp"
#include "platform/dsp/vector_ops.hpp"

namespace qm {

namespace {

constexpr std::size_t frameSize = 2048;
constexpr std::size_t hopSize = 512;
constexpr std::size_t binCount = frameSize / 2;
constexpr float gainFloor = 0.12f;

// Reusable buffers of one gate run.
struct Spectrum {
    explicit Spectrum(RealFFT& fft) : fft(fft) {}
    RealFFT& fft;
    std::vector<float> windowed = std::vector<float>(frameSize);
    std::vector<float> realp = std::vector<float>(binCount), imagp = std::vector<float>(binCount);
    std::vector<float> magnitude = std::vector<float>(binCount);

    // Windows the frame at `start` (zeros past the end of `samples`) and transforms it.
    void take(std::span<const float> samples, std::size_t start, const std::vector<float>& window) {
        for (std::size_t m = 0; m < frameSize; ++m) {
            const float x = start + m < samples.size() ? samples[start + m] : 0.0f;
            windowed[m] = x * window[m];
        }
        fft.forward(windowed, realp, imagp);
        dsp::magnitudes(realp, imagp, magnitude);
    }
};

// The steady noise level per bin: the 75th percentile of the bin's magnitude over the
// quietest fifth of the (at most about 1600 looked-at) frames.
std::vector<float> noiseProfile(std::span<const float> samples, std::size_t fullFrames, Spectrum& spectrum,
                                const std::vector<float>& window) {
    const std::size_t step = fullFrames < 1600 ? 1 : fullFrames / 800;
    struct Record {
        float energy;
        std::size_t start;
    };
    std::vector<Record> records;
    for (std::size_t j = 0; j < fullFrames; j += step)
        records.push_back({dsp::sumOfSquares(samples.subspan(hopSize * j, frameSize)), hopSize * j});
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.energy < b.energy; });
    const std::size_t kept = records.size() < 10 ? 1 : records.size() / 5;
    std::vector<std::vector<float>> perBin(binCount);
    for (std::size_t r = 0; r < kept; ++r) {
        spectrum.take(samples, records[r].start, window);
        for (std::size_t i = 0; i < binCount; ++i) perBin[i].push_back(spectrum.magnitude[i]);
    }
    std::vector<float> noise(binCount);
    for (std::size_t i = 0; i < binCount; ++i) {
        auto& values = perBin[i];
        std::sort(values.begin(), values.end());
        const std::size_t c = values.size();
        noise[i] = values[std::min(c - 1, 3 * c / 4)];
    }
    return noise;
}

void report(const ProgressCallback& progress, double value) {
    if (progress) progress(value);
}

}  // namespace

void VoiceEnhancer::Biquad::run(std::span<float> samples) const {
    float s1 = 0, s2 = 0;
    for (float& x : samples) {
        const float in = x;
        const float y = b0 * in + s1;
        s1 = s2 + b1 * in - a1 * y;
        s2 = b2 * in - a2 * y;
        x = y;
    }
}

std::filesystem::path VoiceEnhancer::cacheURL(VoiceMode mode, const std::filesystem::path& directory) {
    return directory / ("voice-" + std::string(toString(mode)) + ".caf");
}

void VoiceEnhancer::dcBlock(std::span<float> samples) {
    constexpr float pole = 0.995f;
    float x1 = 0, y1 = 0;
    for (float& x : samples) {
        const float y = pole * y1 + (x - x1);
        x1 = x;
        y1 = y;
        x = y;
    }
}

namespace {

VoiceEnhancer::Biquad normalized(double b0, double b1, double b2, double a0, double a1, double a2) {
    return {static_cast<float>(b0 / a0), static_cast<float>(b1 / a0), static_cast<float>(b2 / a0), static_cast<float>(a1 / a0),
            static_cast<float>(a2 / a0)};
}

}  // namespace

VoiceEnhancer::Biquad VoiceEnhancer::peakingDesign(double frequency, double gainDB, double q) {
    const double a = std::pow(10.0, gainDB / 40), w0 = 2 * std::numbers::pi * frequency / sampleRate;
    const double alpha = std::sin(w0) / (2 * q), c = std::cos(w0);
    return normalized(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

VoiceEnhancer::Biquad VoiceEnhancer::highShelfDesign(double frequency, double gainDB, double slope) {
    const double a = std::pow(10.0, gainDB / 40), w0 = 2 * std::numbers::pi * frequency / sampleRate;
    const double c = std::cos(w0), rootA = std::sqrt(a);
    const double alpha = std::sin(w0) / 2 * std::sqrt((a + 1 / a) * (1 / slope - 1) + 2);
    return normalized(a * ((a + 1) + (a - 1) * c + 2 * rootA * alpha), -2 * a * ((a - 1) + (a + 1) * c),
                      a * ((a + 1) + (a - 1) * c - 2 * rootA * alpha), (a + 1) - (a - 1) * c + 2 * rootA * alpha,
                      2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - 2 * rootA * alpha);
}

VoiceEnhancer::Biquad VoiceEnhancer::highPassDesign(double frequency) {
    const double w0 = 2 * std::numbers::pi * frequency / sampleRate;
    const double alpha = std::sin(w0) / 1.414;
    const double a0 = 1 + alpha, c = std::cos(w0);
    return {static_cast<float>((1 + c) / 2 / a0), static_cast<float>(-(1 + c) / a0), static_cast<float>((1 + c) / 2 / a0),
            static_cast<float>(-2 * c / a0), static_cast<float>((1 - alpha) / a0)};
}

void VoiceEnhancer::highPass(std::span<float> samples, double frequency) { highPassDesign(frequency).run(samples); }

std::vector<float> VoiceEnhancer::spectralGate(std::span<const float> samples, const ProgressCallback& progress,
                                               const CancellationCheck& isCancelled) {
    const std::size_t n = samples.size();
    std::vector<float> unchanged(samples.begin(), samples.end());
    if (n <= frameSize) return unchanged;
    auto fft = RealFFT::make(11);
    if (!fft) return unchanged;

    const auto window = dsp::normalizedHannWindow(frameSize);
    Spectrum spectrum(*fft);
    // Frames that lie wholly inside the samples make the noise profile. Processing goes on
    // with zero-padded frames until every sample is covered, so the end of the track is
    // gated like the rest instead of being dropped.
    const std::size_t fullFrames = (n - frameSize) / hopSize + 1;
    const std::size_t frames = (n + hopSize - 1) / hopSize;
    const auto noise = noiseProfile(samples, fullFrames, spectrum, window);

    std::vector<float> output(n + frameSize, 0.0f), windowSum(n + frameSize, 0.0f);
    std::vector<float> gain(binCount), smoothed(binCount, 1.0f), frame(frameSize);
    for (std::size_t j = 0; j < frames; ++j) {
        if (j % 2048 == 0) {
            throwIfCancelled(isCancelled);
            report(progress, 0.1 + 0.7 * static_cast<double>(j) / static_cast<double>(frames));
        }
        spectrum.take(samples, hopSize * j, window);
        for (std::size_t i = 0; i < binCount; ++i)
            gain[i] = std::max(1.0f - 1.8f * noise[i] / std::max(spectrum.magnitude[i], 0.000000001f), gainFloor);
        for (std::size_t i = 0; i < binCount; ++i) {
            const float v = i == 0                ? (3 * gain[0] + gain[1]) / 4
                            : i == binCount - 1 ? (gain[i - 1] + 3 * gain[i]) / 4
                                                  : (gain[i - 1] + 2 * gain[i] + gain[i + 1]) / 4;
            const float c = v > smoothed[i] ? 0.5f : 0.92f;
            smoothed[i] = (1 - c) * v + c * smoothed[i];
            spectrum.realp[i] *= smoothed[i];
            spectrum.imagp[i] *= smoothed[i];
        }
        fft->inverse(spectrum.realp, spectrum.imagp, frame);
        const std::size_t start = hopSize * j;
        for (std::size_t m = 0; m < frameSize; ++m) {
            output[start + m] += frame[m] * (1.0f / 4096.0f);
            windowSum[start + m] += window[m];
        }
    }
    output.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (windowSum[i] > 0.001f) output[i] /= windowSum[i];
    }
    return output;
}

void VoiceEnhancer::deEss(std::span<float> samples) {
    // The sibilance band, boosted: a peak of +12 dB at 6500 Hz, Q 2.
    std::vector<float> band(samples.begin(), samples.end());
    peakingDesign(6500, 12, 2).run(band);
    float env = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float d = std::fabs(band[i] - samples[i]);
        env = d > env ? env * 0.98963737f + d * 0.010362625f : env * 0.99958342f + d * 0.00041657686f;
        if (env > 0.12f) samples[i] *= std::max(0.12f / env, 0.5f);
    }
}

void VoiceEnhancer::compress(std::span<float> samples) {
    constexpr float makeUp = 2.326305f;
    float env = 0;
    for (float& x : samples) {
        const float a = std::fabs(x);
        env = a > env ? env * 0.99739921f + a * 0.0026007891f : env * 0.99982643f + a * 0.00017356873f;
        const float level = 20.0f * std::log10(std::max(env, 0.000001f));
        const float gain = level > -22.0f ? std::pow(10.0f, (-22.0f - level) * 0.6666666f / 20.0f) * makeUp : makeUp;
        x *= gain;
    }
}

void VoiceEnhancer::normalizeLoudness(std::span<float> samples, double targetDB) {
    constexpr std::size_t block = 19200;  // 0.4 s
    std::vector<float> loud;
    for (std::size_t start = 0; start + block <= samples.size(); start += block) {
        const float level = dsp::rms(samples.subspan(start, block));
        if (level > 0.003f) loud.push_back(level);
    }
    if (loud.empty()) return;
    const float m = dsp::meanSquare(loud);
    const float level = 10.0f * std::log10(std::max(m, 0.000000001f));
    const float gain = std::min(std::pow(10.0f, (static_cast<float>(targetDB) - level) / 20.0f), 12.0f);
    dsp::scale(samples, gain);
}

void VoiceEnhancer::limit(std::span<float> samples, double ceilingDB) {
    const float ceiling = static_cast<float>(std::pow(10.0, ceilingDB / 20.0));
    float g = 1;
    for (float& x : samples) {
        const float a = std::fabs(x);
        if (g * a > ceiling) g = ceiling / std::max(a, 0.000001f);
        x *= g;
        g = g * 0.99973965f + 0.00026035309f;
    }
}

void VoiceEnhancer::podcastChain(std::span<float> samples) {
    // Less boom, more presence, a little air.
    peakingDesign(300, -1.5, 1).run(samples);
    peakingDesign(3000, 2, 1).run(samples);
    highShelfDesign(10000, 1.5, 1).run(samples);
    deEss(samples);
    compress(samples);
    normalizeLoudness(samples, -16);
    limit(samples, -1);
}

std::optional<std::filesystem::path> VoiceEnhancer::process(const std::filesystem::path& input, VoiceMode mode,
                                                            const std::filesystem::path& directory,
                                                            const ProgressCallback& progress,
                                                            const CancellationCheck& isCancelled) {
    if (mode == VoiceMode::standard) return std::nullopt;
    const auto url = cacheURL(mode, directory);
    std::error_code error;
    if (std::filesystem::exists(url, error)) return url;
    auto samples = loadMonoSamples(input, sampleRate, isCancelled);
    if (samples.empty()) return std::nullopt;
    report(progress, 0.1);
    dcBlock(samples);
    highPass(samples, 80);
    samples = spectralGate(samples, progress, isCancelled);
    if (mode == VoiceMode::podcast) podcastChain(samples);
    report(progress, 0.95);
    writeMonoCAF(samples, url, sampleRate);
    report(progress, 1.0);
    return url;
}

}  // namespace qm
