#pragma once
// The cheap summary of a sound track the timeline draws and the silence detection reads:
// the peak level in bins of a hundredth of a second, kept in a small cache file.
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace qm {

struct WaveformBuilder {
    static constexpr double binsPerSecond = 100;
    // Samples per bin at the analysis rate of 16000 per second.
    static constexpr std::size_t samplesPerBin = 160;

    // The peaks of the first sound track of `url`: bin k is the largest |sample| of samples
    // 160k … 160k + 159 at 16 kHz mono (the last bin may be shorter). A cache file of at least
    // 4 bytes at `cacheURL` is returned as it stands (raw little-endian floats, trailing bytes
    // ignored) without opening `url`; otherwise the peaks are built and, when there are any,
    // written there atomically (a failed write is ignored). A file without sound gives an
    // empty list and no cache. Throws the loader's errors.
    static std::vector<float> build(const std::filesystem::path& url, const std::optional<std::filesystem::path>& cacheURL);

    // The peaks of samples already at 16 kHz.
    static std::vector<float> peaks(std::span<const float> samples);
};

}  // namespace qm
