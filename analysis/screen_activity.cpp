#include "analysis/screen_activity.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "analysis/frame_sampler.hpp"
#include "analysis/grey_thumbnail.hpp"

namespace qm {

std::vector<double> ScreenActivityAnalyzer::sampleTimes(double start, double end, double step) {
    if (std::isnan(step) || step == 0 || std::isnan(start) || std::isnan(end)) {
        throw std::invalid_argument("The sampling rate must be a positive finite number.");
    }
    std::vector<double> times;
    for (long long i = 0;; ++i) {
        // 0 × an infinite step is not a number; the first time is the start itself.
        const double t = i == 0 ? start : std::fma(static_cast<double>(i), step, start);
        if (step > 0 ? !(t <= end) : !(t >= end)) break;
        times.push_back(t);
    }
    return times;
}

double ScreenActivityAnalyzer::threshold(const std::vector<ActivityStep>& steps, double minimumThreshold) {
    if (steps.empty()) return minimumThreshold;
    std::vector<double> differences;
    differences.reserve(steps.size());
    for (const ActivityStep& s : steps) differences.push_back(s.difference);
    std::sort(differences.begin(), differences.end());
    const double candidate = 2.5 * differences[differences.size() / 2];
    return candidate >= minimumThreshold ? candidate : minimumThreshold;
}

std::vector<TimeRange> ScreenActivityAnalyzer::rangesFromSteps(const std::vector<ActivityStep>& steps,
                                                               double minimumThreshold) {
    std::vector<TimeRange> ranges;
    if (steps.empty()) return ranges;
    const double limit = threshold(steps, minimumThreshold);
    for (const ActivityStep& s : steps) {
        if (!(s.difference > limit)) continue;
        if (!ranges.empty() && ranges.back().end >= s.from - 1e-6) {
            ranges.back().end = s.to;
        } else {
            ranges.push_back({s.from, s.to});
        }
    }
    return ranges;
}

std::vector<TimeRange> ScreenActivityAnalyzer::activeRanges(const std::filesystem::path& screenURL, double duration,
                                                            double rate, double minimumThreshold,
                                                            const AnalysisProgress& progress,
                                                            const CancellationCheck& isCancelled) {
    if (std::isnan(rate) || std::isinf(rate)) {
        throw std::invalid_argument("The sampling rate must be a positive finite number.");
    }
    const std::vector<double> times = sampleTimes(0, duration, 1 / rate);
    std::vector<ActivityStep> steps;
    std::optional<GreyThumbnail> previous;
    double previousTime = 0;
    std::size_t decoded = 0;
    const double total = static_cast<double>(std::max<std::size_t>(times.size(), 1));
    FrameSampler(screenURL).frames(
        times, Size2{maxFrameSize, maxFrameSize},
        [&](double t, const std::shared_ptr<const PixelBuffer>& image) {
            ++decoded;
            if (decoded % 8 == 0 && progress) progress(static_cast<double>(decoded) / total);
            GreyThumbnail thumb = makeGreyThumbnail(*image, thumbnailWidth, thumbnailHeight);
            if (previous) steps.push_back({previousTime, t, thumbnailDifference(*previous, thumb)});
            previous = std::move(thumb);
            previousTime = t;
            return true;
        },
        isCancelled);
    if (progress) progress(1.0);
    return rangesFromSteps(steps, minimumThreshold);
}

}  // namespace qm
