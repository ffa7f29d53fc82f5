#pragma once
// The recorded pointer path in column form, as the motion engine reads it: lookup by time
// with a caller-kept search hint, and the whole-path clean-ups applied before sampling
// (shake removal, short cursor-shape flickers, directed paths between clicks).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/package/cursor_log.hpp"
#include "core/model/geometry.hpp"

namespace qm {

struct CursorPath {
    // A point the directed path travels to: source time and position.
    struct Anchor {
        double t = 0;
        double x = 0;
        double y = 0;
        friend bool operator==(const Anchor&, const Anchor&) = default;
    };

    // Four parallel columns of equal length.
    std::vector<double> times;  // source seconds, ascending
    std::vector<float> xs;      // fractions of the captured area
    std::vector<float> ys;
    std::vector<std::uint16_t> ids;  // cursor image identifiers

    CursorPath() = default;
    // One sample per event, of every kind, in list order.
    explicit CursorPath(const std::vector<CursorEvent>& events);

    bool isEmpty() const { return times.empty(); }
    std::size_t size() const { return times.size(); }

    // Index of the last sample at or before t; 0 before every sample or on an empty path.
    // The hint only speeds the search (callers querying increasing times keep one per path
    // and pass it every time); any value gives the same result, and the hint is left on it.
    // Never allocates.
    std::size_t indexAt(double t, std::int64_t& hint) const {
        // The usual case, inline: the hint's sample or the one after it.
        const std::size_t n = times.size();
        if (hint >= 0 && static_cast<std::uint64_t>(hint) + 2 < n) {
            const auto i = static_cast<std::size_t>(hint);
            if (t >= times[i]) {
                if (t < times[i + 1]) return i;
                if (t < times[i + 2]) {
                    hint = hint + 1;
                    return i + 1;
                }
            }
        }
        return indexAtSearching(t, hint);
    }

    // The recorded position at t, interpolated linearly between neighbouring samples
    // (not across gaps of a microsecond or less); (0.5, 0.5) on an empty path.
    // Always inline: the motion engine calls it several million times for an hour of output.
    [[gnu::always_inline]] Point2 positionAt(double t, std::int64_t& hint) const {
        const std::size_t n = times.size();
        if (n == 0) return Point2::center;
        const std::size_t i = indexAt(t, hint);
        if (i + 1 < n && t > times[i] && times[i + 1] - times[i] > 0.000001) {
            const double f = (t - times[i]) / (times[i + 1] - times[i]);
            const double x0 = xs[i], y0 = ys[i];
            return {x0 + (static_cast<double>(xs[i + 1]) - x0) * f, y0 + (static_cast<double>(ys[i + 1]) - y0) * f};
        }
        return {xs[i], ys[i]};
    }

    // Zero-phase One Euro filtering of each coordinate (a forward and a backward pass,
    // averaged). Paths of fewer than 3 samples are returned unchanged. On a path about to be
    // dropped (`std::move(path).removingShakes(…)`) the work is done in its own columns.
    CursorPath removingShakes(double minCutoff, double beta, double dCutoff) const&;
    CursorPath removingShakes(double minCutoff, double beta, double dCutoff) &&;
    // The same filter with the path cut into `parts` runs filtered at once, each of the two
    // passes starting `warmUp` samples outside its run. The result is the same bits for any
    // parts and warm-up (a run whose warmed-up start turns out wrong is filtered again);
    // removingShakes picks them by the path's length and the cores.
    CursorPath removingShakesInParts(double minCutoff, double beta, double dCutoff, int parts, std::size_t warmUp) &&;
    // The warm-up removingShakes uses: past about 4,000 samples the filter has forgotten its start.
    static constexpr std::size_t shakeWarmUp = 8192;

    // Interior runs of one cursor image shorter than minDuration take the image of the run
    // before them. The first and last runs never change. In place on a path about to be dropped.
    CursorPath optimizingCursorTypes(double minDuration) const&;
    CursorPath optimizingCursorTypes(double minDuration) &&;

    // The anchors of a directed path: every button press, and every scroll more than 0.8 s
    // after the previous scroll anchor, in event order.
    static std::vector<Anchor> anchorsFrom(const std::vector<CursorEvent>& events);

    // A synthetic path sampled at `rate` per second over the receiver's time span that
    // travels along a slight curve from anchor to anchor, leaving and arriving when the
    // recorded pointer did. Returns the receiver unchanged when there is nothing to direct
    // (no samples, no usable anchor) or the rate is not a positive finite number.
    CursorPath directed(const std::vector<Anchor>& anchors, double rate) const;
    // Longest recorded span (seconds) that directed() resamples; longer paths stay as recorded.
    static constexpr double maxDirectedSpan = 24 * 3600;

    friend bool operator==(const CursorPath&, const CursorPath&) = default;

private:
    // indexAt beyond the hint's neighbourhood: a short probe forward or backward, then a
    // binary search.
    std::size_t indexAtSearching(double t, std::int64_t& hint) const;
};

// Shake removal and the directed path of a long recording, made on threads of their own while
// the thread that reads them follows behind, asking before it reads further. The shake filter
// runs in parts that each guess the filter's state where they begin, as removingShakesInParts
// does, but nothing waits to check the guesses: finish() tells whether all were right. When
// one was not, the paths are not the plain filter's and the reader must start over without
// this.
class PathPreparation {
public:
    struct ShakeSettings {
        double minCutoff, beta, dCutoff;
        std::size_t warmUp = CursorPath::shakeWarmUp;
    };

    // Filters `path` in place when `shakes` is given and, when `directed` is given, makes
    // there the directed path of the result (as path.directed(anchors, rate)). Neither path may
    // be read where waitUntil has not allowed it; both must outlive this.
    PathPreparation(CursorPath& path, std::optional<ShakeSettings> shakes, CursorPath* directed,
                    const std::vector<CursorPath::Anchor>& anchors, double rate);
    ~PathPreparation();  // stops the work and waits for its threads
    PathPreparation(const PathPreparation&) = delete;
    PathPreparation& operator=(const PathPreparation&) = delete;

    // Waits until both paths are final at every source time up to t.
    void waitUntil(double t) const;
    // Waits for the work's end: whether the paths are exactly the plain ones. Rethrows a failure.
    bool finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qm
