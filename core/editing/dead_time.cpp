#include "core/editing/dead_time.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/model/project.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

// More cells than this cannot come from a real recording at a meaningful cell length.
constexpr double kMaxCells = 4294967296.0;

class CellGrid {
public:
    CellGrid(std::int64_t lastCell, double resolution)
        : last_(lastCell), resolution_(resolution), active_(static_cast<std::size_t>(lastCell) + 1, 0) {}

    // Marks every cell that the span [a, b] touches, widened outward to whole cells.
    void markActive(double a, double b) {
        if (std::isnan(a) || std::isnan(b)) return;
        double first = std::trunc(a / resolution_);
        if (first < 0) first = 0;
        double lastCell = std::ceil(b / resolution_);
        if (lastCell > static_cast<double>(last_)) lastCell = static_cast<double>(last_);
        if (!(lastCell >= first)) return;
        // Both bounds now lie within 0...last_, so the conversions are exact.
        const auto from = static_cast<std::size_t>(first);
        const auto to = static_cast<std::size_t>(lastCell);
        for (std::size_t i = from; i <= to; ++i) active_[i] = 1;
    }

    bool isActive(std::size_t i) const { return active_[i] != 0; }
    std::size_t count() const { return active_.size(); }

private:
    std::int64_t last_;
    double resolution_;
    std::vector<std::uint8_t> active_;
};

}  // namespace

std::vector<TimeRange> DeadTimeDetector::idleRanges(const Input& input, double minimum, double keep,
                                                    double resolution) {
    const double r = resolution;
    const double d = input.duration;
    if (!(r > 0) || !std::isfinite(r) || !std::isfinite(d)) return {};
    const double cells = std::ceil(d / r);
    if (!(cells > 0) || cells >= kMaxCells) return {};
    const std::int64_t g = truncatedInt(cells, 0);
    CellGrid grid(g, r);

    bool hasReference = false;
    double referenceTime = 0;
    double referenceX = 0;
    double referenceY = 0;
    for (const CursorEvent& e : input.cursorEvents) {
        if (e.kind == CursorEvent::Kind::move) {
            const double x = e.x;
            const double y = e.y;
            if (hasReference && std::hypot(x - referenceX, y - referenceY) > minMovement)
                grid.markActive(referenceTime, e.t + afterMove);
            hasReference = true;
            referenceTime = e.t;
            referenceX = x;
            referenceY = y;
        } else {
            grid.markActive(e.t - beforePress, e.t + afterPress);
        }
    }
    for (const KeyEvent& k : input.keyEvents) grid.markActive(k.t - beforePress, k.t + afterPress);
    for (const TimeRange& s : input.speech) grid.markActive(s.start, s.end);
    for (const TimeRange& s : input.screenActivity) grid.markActive(s.start, s.end);

    std::vector<TimeRange> result;
    const double half = keep / 2;
    auto closeRun = [&](std::size_t first, std::size_t end) {
        const double runStart = static_cast<double>(first) * r;
        const double runEnd = std::min(d, static_cast<double>(end) * r);
        // The idle stretch itself must last the minimum; the margins come off afterwards.
        if (runEnd - runStart >= minimum) result.push_back({runStart + half, runEnd - half});
    };
    std::size_t runFirst = 0;
    bool inRun = false;
    for (std::size_t i = 0; i < grid.count(); ++i) {
        if (!grid.isActive(i)) {
            if (!inRun) runFirst = i;
            inRun = true;
        } else if (inRun) {
            closeRun(runFirst, i);
            inRun = false;
        }
    }
    // A run reaching the last cell ends at the end of the recording.
    if (inRun) closeRun(runFirst, static_cast<std::size_t>(g));
    return result;
}

void Project::tighten(const std::vector<TimeRange>& ranges, const TightenMode& mode) {
    if (mode.kind == TightenMode::Kind::cut) {
        removeSourceRanges(ranges);
        return;
    }
    // Each idle range gets its own clip, working on the result of the one before.
    for (const TimeRange& r : ranges) applySpeed(r, mode.speed, false);
}

}  // namespace qm
