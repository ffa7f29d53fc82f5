#pragma once
// When the screen of a recording is changing: sampled at a fixed rate, each frame shrunk to
// a tiny grey thumbnail and compared with the previous one; steps that change more than
// 2.5 times the recording's own median change (never less than a floor) are activity.
#include <filesystem>
#include <vector>

#include "analysis/analysis_progress.hpp"
#include "core/model/geometry.hpp"
#include "core/model/cancellation.hpp"

namespace qm {

// Two consecutive decoded samples and how much the screen changed between them (0 to 1).
struct ActivityStep {
    double from = 0;
    double to = 0;
    double difference = 0;
    friend bool operator==(const ActivityStep&, const ActivityStep&) = default;
};

struct ScreenActivityAnalyzer {
    static constexpr int thumbnailWidth = 48;
    static constexpr int thumbnailHeight = 30;
    static constexpr double maxFrameSize = 96;

    // start + i × step for i = 0, 1, ... (one fused multiply-add each) while not past `end`
    // (below it for a negative step); `end` itself when a multiple lands on it. An infinite
    // step gives `start` alone. Throws std::invalid_argument for a zero or NaN step, which
    // would never end.
    static std::vector<double> sampleTimes(double start, double end, double step);

    // The threshold for a list of steps: 2.5 × the median difference (the upper middle one
    // for an even count), or `minimumThreshold` when that is lower or not a number.
    static double threshold(const std::vector<ActivityStep>& steps, double minimumThreshold);

    // The steps above the threshold, joined where they touch, in time order.
    static std::vector<TimeRange> rangesFromSteps(const std::vector<ActivityStep>& steps, double minimumThreshold);

    // The active ranges of a screen movie over [0, duration] sampled `rate` times a second.
    // Progress is reported on every 8th decoded frame and 1.0 at the end. Throws
    // CancellationError when cancelled, std::invalid_argument for a NaN or infinite rate.
    static std::vector<TimeRange> activeRanges(const std::filesystem::path& screenURL, double duration, double rate,
                                               double minimumThreshold, const AnalysisProgress& progress,
                                               const CancellationCheck& isCancelled = {});
};

}  // namespace qm
