#include "core/editing/auto_zoom.hpp"
#include "core/package/cursor_log.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace qm {
namespace {

struct Span {
    double start;
    double end;
    std::size_t clickCount;
    double firstClick;
};

// Index (1 ... n-1) of the gap a too-long group is split at: the widest gap, the one nearest
// the middle among equal gaps, the earliest among exact ties.
std::size_t splitIndex(const ClickEvent* group, std::size_t n) {
    std::size_t best = 1;
    double bestScore = 0;
    for (std::size_t i = 1; i < n; ++i) {
        const double position = static_cast<double>(i) / static_cast<double>(n);
        const double score = (group[i].t - group[i - 1].t) - 0.000001 * std::abs(position - 0.5);
        if (i == 1 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

// Splits one group until every part fits in maxDuration (or is a single click), in time
// order. Iterative, so a long run of clicks cannot exhaust the stack.
void splitGroup(const std::vector<ClickEvent>& clicks, std::size_t begin, std::size_t end,
                const AutoZoomParameters& p, std::vector<std::pair<std::size_t, std::size_t>>& out) {
    std::vector<std::pair<std::size_t, std::size_t>> pending{{begin, end}};
    while (!pending.empty()) {
        const auto [b, e] = pending.back();
        pending.pop_back();
        const std::size_t n = e - b;
        const double padded = (clicks[e - 1].t + p.holdAfter) - (clicks[b].t - p.leadIn);
        if (n == 1 || padded <= p.maxDuration) {
            out.emplace_back(b, e);
            continue;
        }
        const std::size_t i = b + splitIndex(&clicks[b], n);
        pending.emplace_back(i, e);  // handled after the first part
        pending.emplace_back(b, i);
    }
}

}  // namespace

double AutoZoomEngine::chooseLevel(Size2 pointSize, double base) {
    const double width = pointSize.width;
    if (!(width > 0)) return base;
    double f = std::pow(width / 1440.0, 0.6);
    f = f <= 0.75 ? 0.75 : std::min(f, 1.6);
    double v = std::round(base * f * 10) / 10;
    if (v < 1.25) v = 1.25;
    if (v > 4) v = 4;
    return v;
}

std::vector<ZoomSegment> AutoZoomEngine::generate(const std::vector<ClickEvent>& input, double d, Size2 sourcePointSize,
                                                  const AutoZoomParameters& p) {
    // Buttons and range.
    std::vector<ClickEvent> kept;
    for (const ClickEvent& c : input) {
        if (!p.includeRightClick && c.button != 0) continue;
        if (!c.insideFrame() || !(0 <= c.t && c.t <= d)) continue;
        kept.push_back(c);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const ClickEvent& a, const ClickEvent& b) { return a.t < b.t; });

    // Repeats: compared with the last accepted click, so a triple click keeps its first.
    std::vector<ClickEvent> clicks;
    for (const ClickEvent& c : kept) {
        if (!clicks.empty()) {
            const ClickEvent& last = clicks.back();
            if (c.t - last.t < p.doubleClickWindow &&
                std::sqrt((c.x - last.x) * (c.x - last.x) + (c.y - last.y) * (c.y - last.y)) < p.collapseDistance)
                continue;
        }
        clicks.push_back(c);
    }
    if (clicks.empty()) return {};

    // Groups, split where too long.
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    std::size_t groupStart = 0;
    for (std::size_t i = 1; i <= clicks.size(); ++i) {
        if (i < clicks.size() && clicks[i].t - clicks[i - 1].t <= p.mergeGap) continue;
        splitGroup(clicks, groupStart, i, p, groups);
        groupStart = i;
    }

    // Spans, bridged.
    std::vector<Span> spans;
    for (const auto& [b, e] : groups) {
        Span s{std::max(0.0, clicks[b].t - p.leadIn), std::min(d, clicks[e - 1].t + p.holdAfter), e - b, clicks[b].t};
        if (s.end - s.start < p.minDuration) s.end = std::min(s.start + p.minDuration, d);
        if (!spans.empty()) {
            Span& previous = spans.back();
            if (s.start - previous.end < p.bridgeGap && s.end - previous.start <= p.maxDuration) {
                previous.end = std::max(previous.end, s.end);
                previous.clickCount += s.clickCount;
                continue;
            }
            s.start = std::max(s.start, previous.end);
        }
        spans.push_back(s);
    }

    // A last zoom of one click right at the end would open just as the video stops.
    if (spans.back().clickCount == 1 && spans.back().firstClick > d - p.edgeMargin) spans.pop_back();

    const double level = sourcePointSize.width > 0 ? chooseLevel(sourcePointSize, p.baseLevel) : p.baseLevel;
    std::vector<ZoomSegment> zooms;
    zooms.reserve(spans.size());
    for (const Span& s : spans) {
        ZoomSegment z;
        z.start = s.start;
        z.end = s.end;
        z.mode = ZoomSegment::Mode::automatic;
        z.style = ZoomSegment::Style::classic;
        z.origin = ZoomSegment::Origin::clicks;
        z.level = level;
        z.focus = Point2::center;
        z.lensSize = ZoomSegment::defaultLensSize;
        z.clickCount = static_cast<std::int64_t>(s.clickCount);
        zooms.push_back(z);
    }
    return zooms;
}

}  // namespace qm
