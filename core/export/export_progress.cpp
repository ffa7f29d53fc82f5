#include "core/export/export_progress.hpp"

#include <algorithm>

namespace qm {

std::optional<ExportProgress> VideoProgressMeter::frameWritten(std::int64_t index, double now) {
    const bool last = index == total_ - 1;
    if (!last && lastReport_ && now - *lastReport_ <= 0.1) return std::nullopt;
    const auto done = index + 1;
    const double rate = static_cast<double>(done) / std::max(now - start_, 0.001);
    smoothedRate_ = smoothedRate_ == 0 ? rate : 0.8 * smoothedRate_ + 0.2 * rate;
    lastReport_ = now;
    const auto total = std::max<std::int64_t>(total_, 1);
    return ExportProgress{static_cast<double>(done) / static_cast<double>(total), done, total_, smoothedRate_,
                          static_cast<double>(total_ - done) / std::max(smoothedRate_, 0.001)};
}

ExportProgress gifProgress(std::int64_t index, std::int64_t framesTotal, double elapsed) {
    const auto done = index + 1;
    const double rate = static_cast<double>(done) / std::max(elapsed, 0.001);
    const auto total = std::max<std::int64_t>(framesTotal, 1);
    return ExportProgress{static_cast<double>(done) / static_cast<double>(total), done, framesTotal, rate,
                          static_cast<double>(framesTotal - done) / std::max(rate, 0.001)};
}

}  // namespace qm
