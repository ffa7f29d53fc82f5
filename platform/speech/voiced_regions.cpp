#include "platform/speech/voiced_regions.hpp"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

std::size_t samplesOf(double seconds, int rate) { return static_cast<std::size_t>(std::lround(seconds * rate)); }

}  // namespace

namespace {

// The samples through a first-order high-pass at 70 Hz: hum, rumble and an offset would
// otherwise look periodic to the correlation below.
std::vector<float> withoutRumble(std::span<const float> samples, int rate) {
    std::vector<float> out(samples.size());
    const double a = 1.0 / (1.0 + 2 * 3.141592653589793 * 70.0 / rate);
    double previousIn = 0, previousOut = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double x = std::isfinite(samples[i]) ? samples[i] : 0.0;
        previousOut = a * (previousOut + x - previousIn);
        previousIn = x;
        out[i] = static_cast<float>(previousOut);
    }
    return out;
}

// Whether the filtered 30 ms frame at `start` repeats itself at a speech pitch: its
// normalised autocorrelation has an inner peak of at least voicedCorrelation between the
// lags of the highest and the lowest pitch (a peak at the edge of that range is a slope).
bool periodic(std::span<const float> filtered, std::size_t start, int rate) {
    const std::size_t length = samplesOf(0.030, rate);
    const std::size_t minLag = std::max<std::size_t>(2, static_cast<std::size_t>(rate / VoicedRegions::highestPitch));
    const std::size_t maxLag = static_cast<std::size_t>(rate / VoicedRegions::lowestPitch);
    if (start + length + maxLag + 1 > filtered.size()) return false;
    double energy0 = 0;
    for (std::size_t i = start; i < start + length; ++i) energy0 += static_cast<double>(filtered[i]) * filtered[i];
    if (energy0 <= 0) return false;
    std::vector<double> r(maxLag + 2, 0.0);
    for (std::size_t lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double cross = 0, energyLag = 0;
        for (std::size_t i = start; i < start + length; ++i) {
            cross += static_cast<double>(filtered[i]) * filtered[i + lag];
            energyLag += static_cast<double>(filtered[i + lag]) * filtered[i + lag];
        }
        r[lag] = energyLag > 0 ? cross / std::sqrt(energy0 * energyLag) : 0.0;
        // Once a lag's right neighbour is known it can be judged: stop at the first peak.
        const std::size_t judged = lag - 1;
        if (judged >= minLag && r[judged] >= VoicedRegions::voicedCorrelation && r[judged] >= r[judged - 1] &&
            r[judged] >= r[lag])
            return true;
    }
    return false;
}

}  // namespace

bool VoicedRegions::isVoiced(std::span<const float> samples, std::size_t start, int rate) {
    if (rate <= 0) return false;
    return periodic(withoutRumble(samples, rate), start, rate);
}

std::vector<SampleRange> VoicedRegions::find(std::span<const float> samples, int rate) {
    std::vector<SampleRange> regions;
    if (rate <= 0 || samples.empty()) return regions;
    const std::size_t step = std::max<std::size_t>(1, samplesOf(frameStep, rate));
    const std::size_t length = samplesOf(0.030, rate);
    if (samples.size() < length) return regions;
    const std::size_t frames = (samples.size() - length) / step + 1;

    std::vector<float> level(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (std::size_t i = f * step; i < f * step + length; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        const double rms = std::sqrt(sum / static_cast<double>(length));
        level[f] = std::isfinite(rms) ? static_cast<float>(rms) : 0.0f;
    }
    std::vector<float> sorted = level;
    const auto tenth = sorted.begin() + static_cast<std::ptrdiff_t>(frames / 10);
    std::nth_element(sorted.begin(), tenth, sorted.end());
    const float threshold = std::max(4.0f * *tenth, minimumLevel);
    const auto filtered = withoutRumble(samples, rate);

    const auto bridgeFrames = static_cast<std::size_t>(std::lround(bridge / frameStep));
    const auto voicedNeeded = static_cast<std::size_t>(std::lround(minimumVoiced / frameStep));
    const std::size_t lead = samplesOf(leadIn, rate), after = samplesOf(tail, rate);

    auto close = [&](std::size_t first, std::size_t last, std::size_t voiced) {
        if (voiced < voicedNeeded) return;
        const std::size_t start = first * step > lead ? first * step - lead : 0;
        const std::size_t end = std::min(samples.size(), last * step + length + after);
        if (!regions.empty() && start <= regions.back().end)
            regions.back().end = end;
        else
            regions.push_back({start, end});
    };

    bool open = false;
    std::size_t first = 0, last = 0, voiced = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        if (level[f] <= threshold) continue;
        if (open && f - last > bridgeFrames) {
            close(first, last, voiced);
            open = false;
        }
        if (!open) {
            open = true;
            first = f;
            voiced = 0;
        }
        last = f;
        if (periodic(filtered, f * step, rate)) ++voiced;
    }
    if (open) close(first, last, voiced);
    return regions;
}

}  // namespace qm
