#pragma once
// The progress of an export as its callback receives it, and the two ways the export paths
// make it: the video path reports at most every 0.1 s with a smoothed speed, the GIF path
// every frame with the plain average.
#include <cstdint>
#include <optional>

namespace qm {

struct ExportProgress {
    double fraction = 0;
    std::int64_t framesDone = 0;
    std::int64_t framesTotal = 0;
    double framesPerSecond = 0;
    double secondsRemaining = 0;

    friend bool operator==(const ExportProgress&, const ExportProgress&) = default;
};

// Progress of the video path. Times are seconds on any steady clock.
class VideoProgressMeter {
public:
    VideoProgressMeter(std::int64_t framesTotal, double startTime) : total_(framesTotal), start_(startTime) {}

    // Called after frame `index` was written at `now`; a report when one is due: more than
    // 0.1 s after the previous one (the first frame always), or the last frame.
    std::optional<ExportProgress> frameWritten(std::int64_t index, double now);

private:
    std::int64_t total_;
    double start_;
    std::optional<double> lastReport_;
    double smoothedRate_ = 0;
};

// Progress of the GIF path after frame `index`, `elapsed` seconds into the run.
ExportProgress gifProgress(std::int64_t index, std::int64_t framesTotal, double elapsed);

}  // namespace qm
