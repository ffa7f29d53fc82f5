#pragma once
// Shared by the sound analysis tests: generated sound fixtures and a small sample package.
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <vector>

#include "generated/sample_project.hpp"
#include "support/render_test_support.hpp"

namespace qm::testing {

// Deterministic white noise of the given RMS level.
inline std::vector<float> whiteNoise(std::size_t n, float rms, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0f, rms);
    std::vector<float> v(n);
    for (auto& x : v) x = normal(random);
    return v;
}

// Adds a sine of `amplitude` and `frequency` at `rate` over [from, to) seconds.
inline void addTone(std::vector<float>& v, double rate, double frequency, float amplitude, double from, double to) {
    const auto first = static_cast<std::size_t>(from * rate), last = std::min(v.size(), static_cast<std::size_t>(to * rate));
    for (std::size_t i = first; i < last; ++i)
        v[i] += amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
}

inline float rmsOf(const std::vector<float>& v, double rate, double from, double to) {
    const auto first = static_cast<std::size_t>(from * rate), last = std::min(v.size(), static_cast<std::size_t>(to * rate));
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += static_cast<double>(v[i]) * v[i];
    return last > first ? static_cast<float>(std::sqrt(sum / static_cast<double>(last - first))) : 0.0f;
}

// A 14-second sample package (the full-length sound and input logs) with a small, slow
// screen video, made once per test program and copied per test.
inline const std::filesystem::path& sampleSoundPackage() {
    static TempFolder folder;
    static const std::filesystem::path path = [] {
        const auto p = folder.path() / "sample.qmproj";
        DemoProjectOptions options;
        options.width = 160;
        options.height = 100;
        options.fps = 2;
        options.includeCamera = false;
        DemoProjectFactory::create(p, options);
        return p;
    }();
    return path;
}

inline std::filesystem::path copyOfSamplePackage(const std::filesystem::path& folder) {
    const auto to = folder / "copy.qmproj";
    std::filesystem::copy(sampleSoundPackage(), to, std::filesystem::copy_options::recursive);
    return to;
}

}  // namespace qm::testing
