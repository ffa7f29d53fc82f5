#include "analysis/waveform_builder.hpp"

#include <cstring>
#include <string>

#include "core/package/file_io.hpp"
#include "platform/media/audio_samples.hpp"
#include "platform/dsp/vector_ops.hpp"

namespace qm {

namespace {

std::optional<std::vector<float>> readCache(const std::filesystem::path& cacheURL) {
    std::string bytes;
    try {
        bytes = readWholeFile(cacheURL);
    } catch (const FileError&) {
        return std::nullopt;
    }
    if (bytes.size() < sizeof(float)) return std::nullopt;
    std::vector<float> peaks(bytes.size() / sizeof(float));
    std::memcpy(peaks.data(), bytes.data(), peaks.size() * sizeof(float));
    return peaks;
}

}  // namespace

std::vector<float> WaveformBuilder::peaks(std::span<const float> samples) {
    std::vector<float> result;
    result.reserve(samples.size() / samplesPerBin + 1);
    for (std::size_t start = 0; start < samples.size(); start += samplesPerBin)
        result.push_back(dsp::maxMagnitude(samples.subspan(start, std::min(samplesPerBin, samples.size() - start))));
    return result;
}

std::vector<float> WaveformBuilder::build(const std::filesystem::path& url, const std::optional<std::filesystem::path>& cacheURL) {
    if (cacheURL) {
        if (auto cached = readCache(*cacheURL)) return std::move(*cached);
    }
    const auto samples = loadMonoSamplesUninterrupted(url, 16000);
    if (samples.empty()) return {};
    auto result = peaks(samples);
    if (cacheURL) {
        try {
            writeFileAtomically(*cacheURL, std::string_view(reinterpret_cast<const char*>(result.data()),
                                                            result.size() * sizeof(float)));
        } catch (const std::exception&) {
            // The cache only saves time; the peaks are returned all the same.
        }
    }
    return result;
}

}  // namespace qm
