#include "core/motion/cursor_path.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "core/motion/parts.hpp"
#include "core/motion/prefault.hpp"

namespace qm {
namespace {

constexpr double restTolerance = 0.012;  // how far a resting pointer may drift
constexpr double restStep = 1.0 / 60.0;  // grid of the departure and arrival searches

// Both coordinates of a sample, or of a filter's state, in one vector: each operation on it
// does the two coordinates' operations at once, with the same bits as doing them one by one.
using Pair = double __attribute__((vector_size(16)));
using PairBits = std::int64_t __attribute__((vector_size(16)));

Pair absolute(Pair v) {
    constexpr PairBits magnitude = {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()};
    return reinterpret_cast<Pair>(reinterpret_cast<PairBits>(v) & magnitude);
}

// The state of one pass of the One Euro filter over both position columns.
struct Pass {
    Pair filtered = {0, 0};
    Pair derivative = {0, 0};
    bool operator==(const Pass& o) const {  // the same bits (a -0 and a +0 can go different ways)
        const PairBits same = (reinterpret_cast<PairBits>(filtered) == reinterpret_cast<PairBits>(o.filtered)) &
                              (reinterpret_cast<PairBits>(derivative) == reinterpret_cast<PairBits>(o.derivative));
        return same[0] && same[1];
    }
};

// Zero-phase filtering of both position columns: a forward and a backward pass over each,
// averaged. The columns are cut into parts filtered at once. In a part, the passes run in one
// loop (they do not depend on one another, so the processor overlaps them); where they cross,
// the value of the pass that came first waits in `first` for the other.
//
// A part's passes cannot know the filters' states at its ends before the parts beside it are
// done, so each pass starts `warmUp` samples outside the part from rest at the sample there;
// the filter forgets where it started, and after a few thousand samples its state is the same
// bits as the whole pass's. Afterwards that is checked at every boundary; a part whose
// warmed-up state differs is filtered again from the true one, so the result is always the
// same bits as one part's.
class ShakeFilter {
public:
    ShakeFilter(const std::vector<double>& times, const std::vector<float>& xs, const std::vector<float>& ys,
                double minCutoff, double beta, double dCutoff)
        : times_(times), xs_(xs), ys_(ys), minCutoff_(minCutoff), beta_(beta), dCutoff_(dCutoff) {}

    // The filters' states where a part's passes begin and end.
    struct Ends {
        Pass forwardIn, backwardIn, forwardOut, backwardOut;
    };

    // Filters samples first … last − 1, each pass warmed up from `warmUp` samples outside; the
    // forward pass instead from `forwardIn` when given (the state after the part before).
    Ends filterPart(std::size_t first, std::size_t last, std::size_t warmUp, std::vector<float>& outX,
                    std::vector<float>& outY, const Pass* forwardIn = nullptr) const {
        Run run = warmedUp(first, last, warmUp);
        if (forwardIn) run.ends.forwardIn = run.ends.forwardOut = *forwardIn;
        filter(run, outX, outY);
        return run.ends;
    }
    // Filters two parts as filterPart does, both at once: the passes of one do not wait on the
    // other's, so the processor overlaps them.
    std::pair<Ends, Ends> filterParts(std::pair<std::size_t, std::size_t> one, std::pair<std::size_t, std::size_t> other,
                                      std::size_t warmUp, std::vector<float>& outX, std::vector<float>& outY) const {
        Run a = warmedUp(one.first, one.second, warmUp), b = warmedUp(other.first, other.second, warmUp);
        filter(a, b, outX, outY);
        return {a.ends, b.ends};
    }

    // Whether every part of a whole path began with its neighbours' true states.
    static bool exact(const std::vector<Ends>& ends) {
        for (std::size_t part = 1; part < ends.size(); ++part)
            if (!(ends[part].forwardIn == ends[part - 1].forwardOut) || !(ends[part - 1].backwardIn == ends[part].backwardOut))
                return false;
        return true;
    }

    void run(std::vector<float>& outX, std::vector<float>& outY, int parts, std::size_t warmUp) const {
        const std::size_t n = times_.size();
        parts = static_cast<int>(std::clamp<std::size_t>(static_cast<std::size_t>(std::max(parts, 1)), 1, n));
        std::vector<Ends> ends(static_cast<std::size_t>(parts));
        auto bounds = [&](int part) { return std::pair{partStart(n, parts, part), partStart(n, parts, part + 1)}; };
        // Two parts to a thread, filtered at once.
        runInParts((parts + 1) / 2, [&](int pair) {
            const int part = 2 * pair;
            if (part + 1 == parts) {
                const auto [first, last] = bounds(part);
                ends[static_cast<std::size_t>(part)] = filterPart(first, last, warmUp, outX, outY);
                return;
            }
            std::tie(ends[static_cast<std::size_t>(part)], ends[static_cast<std::size_t>(part) + 1]) =
                filterParts(bounds(part), bounds(part + 1), warmUp, outX, outY);
        });
        // The true states at the boundaries, part by part in each pass's direction.
        std::vector<bool> again(static_cast<std::size_t>(parts), false);
        for (int part = 1; part < parts; ++part) {
            Ends& e = ends[static_cast<std::size_t>(part)];
            const Pass& before = ends[static_cast<std::size_t>(part) - 1].forwardOut;
            if (e.forwardIn == before) continue;
            again[static_cast<std::size_t>(part)] = true;
            e.forwardIn = e.forwardOut = before;
            const auto [first, last] = bounds(part);
            for (std::size_t i = first; i < last; ++i) forwardStep(e.forwardOut, i);
        }
        for (int part = parts - 2; part >= 0; --part) {
            Ends& e = ends[static_cast<std::size_t>(part)];
            const Pass& after = ends[static_cast<std::size_t>(part) + 1].backwardOut;
            if (e.backwardIn == after) continue;
            again[static_cast<std::size_t>(part)] = true;
            e.backwardIn = e.backwardOut = after;
            const auto [first, last] = bounds(part);
            for (std::size_t j = last; j-- > first;) backwardStep(e.backwardOut, j);
        }
        for (int part = 0; part < parts; ++part) {
            if (!again[static_cast<std::size_t>(part)]) continue;
            const auto [first, last] = bounds(part);
            Run run{first, last, ends[static_cast<std::size_t>(part)]};
            run.ends.forwardOut = run.ends.forwardIn;
            run.ends.backwardOut = run.ends.backwardIn;
            filter(run, outX, outY);
        }
    }

private:
    double dtBetween(std::size_t i, std::size_t j) const { return std::max(0.001, std::abs(times_[i] - times_[j])); }
    Pair sample(std::size_t i) const { return Pair{xs_[i], ys_[i]}; }

    // One filter step of both coordinates: the filtered value of `value`, reached `dt` seconds
    // after the previous one.
    Pair next(Pass& p, Pair value, double dt) const {
        constexpr double twoPi = 2 * std::numbers::pi;
        const double rd = twoPi * dCutoff_ * dt;
        const double ad = rd / (rd + 1);
        const Pair slope = (value - p.filtered) / dt;
        p.derivative = p.derivative * (1 - ad) + slope * ad;
        const Pair cutoff = minCutoff_ + beta_ * 100 * absolute(p.derivative);
        const Pair r = twoPi * cutoff * dt;
        const Pair a = r / (r + 1);
        p.filtered = a * value + (1 - a) * p.filtered;
        return p.filtered;
    }

    // The forward pass at sample i, from its state after sample i − 1; it starts at sample 0.
    Pair forwardStep(Pass& p, std::size_t i) const {
        if (i == 0) return start(p, 0).filtered;
        return next(p, sample(i), dtBetween(i, i - 1));
    }
    // The backward pass at sample j, from its state after sample j + 1; it starts at the last.
    Pair backwardStep(Pass& p, std::size_t j) const {
        if (j + 1 == times_.size()) return start(p, j).filtered;
        return next(p, sample(j), dtBetween(j, j + 1));
    }
    Pass& start(Pass& p, std::size_t i) const {
        p = Pass{};
        p.filtered = sample(i);
        return p;
    }

    // The forward state after sample first − 1, found from rest `warmUp` samples earlier
    // (exact when that reaches sample 0; unused for the first part).
    Pass warmForward(std::size_t first, std::size_t warmUp) const {
        Pass p;
        if (first == 0) return p;
        const std::size_t from = first - std::min(first, warmUp);
        start(p, from);
        for (std::size_t i = from + 1; i < first; ++i) forwardStep(p, i);
        return p;
    }
    // The backward state after sample `last`, found likewise from later samples.
    Pass warmBackward(std::size_t last, std::size_t warmUp) const {
        Pass p;
        const std::size_t n = times_.size();
        if (last == n) return p;
        const std::size_t from = last + std::min(n - 1 - last, warmUp);
        start(p, from);
        for (std::size_t j = from; j-- > last;) backwardStep(p, j);
        return p;
    }

    // A part to filter: its samples first … last − 1 and its passes' states, from where they
    // begin (the ends' out states until the part is filtered).
    struct Run {
        std::size_t first, last;
        Ends ends;
    };
    Run warmedUp(std::size_t first, std::size_t last, std::size_t warmUp) const {
        Run run{first, last, {}};
        run.ends.forwardIn = run.ends.forwardOut = warmForward(first, warmUp);
        run.ends.backwardIn = run.ends.backwardOut = warmBackward(last, warmUp);
        return run;
    }

    // Both passes over each run from its states, leaving its out states after the run; writes
    // the averaged samples. Two runs step together, one step of each in turn.
    void filter(Run& run, std::vector<float>& outX, std::vector<float>& outY) const {
        Pass forward = run.ends.forwardOut, backward = run.ends.backwardOut;  // in registers, not shared memory
        const std::size_t length = run.last - run.first;
        const auto values = std::make_unique_for_overwrite<Pair[]>(length);
        prefault(values.get(), length * sizeof(Pair));
        for (std::size_t step = 0; step < length; ++step) advance(run, forward, backward, values.get(), step, outX, outY);
        run.ends.forwardOut = forward;
        run.ends.backwardOut = backward;
    }
    void filter(Run& a, Run& b, std::vector<float>& outX, std::vector<float>& outY) const {
        Pass forwardA = a.ends.forwardOut, backwardA = a.ends.backwardOut;
        Pass forwardB = b.ends.forwardOut, backwardB = b.ends.backwardOut;
        const std::size_t lengthA = a.last - a.first, lengthB = b.last - b.first;
        const auto valuesA = std::make_unique_for_overwrite<Pair[]>(lengthA);
        const auto valuesB = std::make_unique_for_overwrite<Pair[]>(lengthB);
        prefault(valuesA.get(), lengthA * sizeof(Pair));
        prefault(valuesB.get(), lengthB * sizeof(Pair));
        const std::size_t together = std::min(lengthA, lengthB);
        for (std::size_t step = 0; step < together; ++step) {
            advance(a, forwardA, backwardA, valuesA.get(), step, outX, outY);
            advance(b, forwardB, backwardB, valuesB.get(), step, outX, outY);
        }
        for (std::size_t step = together; step < lengthA; ++step)
            advance(a, forwardA, backwardA, valuesA.get(), step, outX, outY);
        for (std::size_t step = together; step < lengthB; ++step)
            advance(b, forwardB, backwardB, valuesB.get(), step, outX, outY);
        a.ends.forwardOut = forwardA;
        a.ends.backwardOut = backwardA;
        b.ends.forwardOut = forwardB;
        b.ends.backwardOut = backwardB;
    }
    // Step `step` of both passes over a run. Where they cross, the value of the pass that came
    // first waits in `values` (the run's length) for the other.
    [[gnu::always_inline]] void advance(const Run& run, Pass& forward, Pass& backward, Pair* values, std::size_t step,
                                        std::vector<float>& outX, std::vector<float>& outY) const {
        const std::size_t first = run.first;
        const std::size_t i = first + step, j = run.last - 1 - step;  // the forward and the backward pass's sample
        const Pair forwardValue = forwardStep(forward, i);
        const Pair backwardValue = backwardStep(backward, j);
        auto settle = [&](std::size_t k, Pair forwardAtK, Pair backwardAtK) {
            const Pair mean = (forwardAtK + backwardAtK) / 2;
            outX[k] = static_cast<float>(mean[0]);
            outY[k] = static_cast<float>(mean[1]);
        };
        if (i < j) {
            values[i - first] = forwardValue;
            values[j - first] = backwardValue;
        } else if (i == j) {
            settle(i, forwardValue, backwardValue);
        } else {
            settle(i, forwardValue, values[i - first]);
            settle(j, values[j - first], backwardValue);
        }
    }

    const std::vector<double>& times_;
    const std::vector<float>& xs_;
    const std::vector<float>& ys_;
    const double minCutoff_, beta_, dCutoff_;
};

struct Leg {
    double t0, x0, y0;
    double t1, x1, y1;
    double moveStart, moveEnd;
};

}  // namespace

CursorPath::CursorPath(const std::vector<CursorEvent>& events) {
    reservePresent(times, events.size());
    reservePresent(xs, events.size());
    reservePresent(ys, events.size());
    reservePresent(ids, events.size());
    for (const auto& e : events) {
        times.push_back(e.t);
        xs.push_back(e.x);
        ys.push_back(e.y);
        ids.push_back(e.cursorID);
    }
}

std::size_t CursorPath::indexAtSearching(double t, std::int64_t& hint) const {
    const std::size_t n = times.size();
    if (n == 0) return 0;
    std::size_t i = static_cast<std::size_t>(std::clamp<std::int64_t>(hint, 0, static_cast<std::int64_t>(n - 1)));
    std::size_t result = 0;
    bool found = false;
    if (t >= times[i]) {
        int budget = 64;
        for (;;) {
            if (i + 1 >= n) {
                result = n - 1;
                found = true;
                break;
            }
            if (t < times[i + 1]) {
                result = i;
                found = true;
                break;
            }
            if (budget <= 0) break;
            if (i + 2 >= n) {
                result = n - 1;
                found = true;
                break;
            }
            budget -= 2;
            if (t >= times[i + 2]) {
                i += 2;
            } else {
                result = i + 1;
                found = true;
                break;
            }
        }
    } else {
        // Backward a few samples: a search that steps back in time (where a leg's pointer
        // came to rest) would otherwise bisect the whole path at every step.
        for (int budget = 32; i > 0 && budget > 0; --budget) {
            if (t >= times[--i]) {
                result = i;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        if (n == 1 || !(t >= times[0])) {
            result = 0;
        } else {
            std::size_t lo = 0, hi = n - 1;
            while (lo < hi) {
                const std::size_t mid = (lo + hi + 1) / 2;
                if (times[mid] <= t)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            result = lo;
        }
    }
    hint = static_cast<std::int64_t>(result);
    return result;
}

CursorPath CursorPath::removingShakes(double minCutoff, double beta, double dCutoff) const& {
    return CursorPath(*this).removingShakes(minCutoff, beta, dCutoff);
}

CursorPath CursorPath::removingShakes(double minCutoff, double beta, double dCutoff) && {
    // Each thread filters two parts at once when the path is long enough that the warm-ups at
    // their boundary cost little.
    const int threads = partsFor(times.size());
    const int parts = times.size() >= 8 * shakeWarmUp ? 2 * threads : threads;
    return std::move(*this).removingShakesInParts(minCutoff, beta, dCutoff, parts, shakeWarmUp);
}

CursorPath CursorPath::removingShakesInParts(double minCutoff, double beta, double dCutoff, int parts,
                                             std::size_t warmUp) && {
    if (times.size() < 3) return std::move(*this);
    std::vector<float> outX, outY;
    reservePresent(outX, times.size());
    reservePresent(outY, times.size());
    outX.resize(times.size());
    outY.resize(times.size());
    ShakeFilter(times, xs, ys, minCutoff, beta, dCutoff).run(outX, outY, parts, warmUp);
    xs = std::move(outX);
    ys = std::move(outY);
    return std::move(*this);
}

CursorPath CursorPath::optimizingCursorTypes(double minDuration) const& {
    return CursorPath(*this).optimizingCursorTypes(minDuration);
}

CursorPath CursorPath::optimizingCursorTypes(double minDuration) && {
    const std::size_t n = times.size();
    if (n < 3) return std::move(*this);
    struct Run {
        std::uint16_t id;
        std::size_t first, end;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < n; ++i) {
        if (runs.empty() || runs.back().id != ids[i])
            runs.push_back({ids[i], i, i + 1});
        else
            runs.back().end = i + 1;
    }
    // The runs are all found before any identifier changes.
    for (std::size_t k = 1; k + 1 < runs.size(); ++k) {
        Run& run = runs[k];
        const double duration = times[std::min(run.end, n - 1)] - times[run.first];
        if (minDuration > duration) {
            run.id = runs[k - 1].id;
            std::fill(ids.begin() + static_cast<std::ptrdiff_t>(run.first),
                      ids.begin() + static_cast<std::ptrdiff_t>(run.end), run.id);
        }
    }
    return std::move(*this);
}

std::vector<CursorPath::Anchor> CursorPath::anchorsFrom(const std::vector<CursorEvent>& events) {
    std::vector<Anchor> anchors;
    double lastScroll = -10;
    for (const auto& e : events) {
        if (e.kind == CursorEvent::Kind::down) {
            anchors.push_back({e.t, e.x, e.y});
        } else if (e.kind == CursorEvent::Kind::scroll && e.t - lastScroll > 0.8) {
            anchors.push_back({e.t, e.x, e.y});
            lastScroll = e.t;
        }
    }
    return anchors;
}

namespace {

// What a directed path is made of: the anchors it travels to and its samples' times.
struct DirectedPlan {
    std::vector<CursorPath::Anchor> kept;  // inside the recorded span, by time, 50 ms apart
    double tStart = 0, tEnd = 0, rate = 0;
    std::size_t count = 0;  // samples

    double timeAt(std::size_t j) const { return std::min(tEnd, tStart + static_cast<double>(j) / rate); }
};

// The plan of the directed path, or nothing when the recorded path stays as it is.
std::optional<DirectedPlan> planDirected(const CursorPath& path, const std::vector<CursorPath::Anchor>& anchors,
                                         double rate) {
    using Anchor = CursorPath::Anchor;
    if (path.isEmpty() || anchors.empty() || !(rate > 0) || !std::isfinite(rate)) return std::nullopt;
    DirectedPlan plan;
    plan.rate = rate;
    plan.tStart = path.times.front();
    plan.tEnd = path.times.back();
    // A damaged log can hold one absurd time; resampling such a span would need billions of
    // samples. No real recording is longer than a day, so such a path is left as recorded.
    if (!(plan.tEnd - plan.tStart <= CursorPath::maxDirectedSpan)) return std::nullopt;

    // Anchors inside the recorded span (a non-finite time is never inside), by time.
    std::vector<Anchor> sorted;
    for (const auto& a : anchors)
        if (plan.tStart <= a.t && a.t <= plan.tEnd) sorted.push_back(a);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Anchor& a, const Anchor& b) { return a.t < b.t; });
    for (const auto& a : sorted)
        if (plan.kept.empty() || !(a.t - plan.kept.back().t < 0.05)) plan.kept.push_back(a);
    if (plan.kept.empty()) return std::nullopt;

    const std::int64_t m = truncatedInt(std::ceil((plan.tEnd - plan.tStart) * rate) + 1, -1);
    if (m < 1) return std::nullopt;
    plan.count = static_cast<std::size_t>(m);
    return plan;
}

// The leg to anchor k: it depends only on anchors k − 1 and k and the recorded path between.
Leg legTo(const CursorPath& path, const DirectedPlan& plan, std::size_t k, std::int64_t& hint) {
    auto recorded = [&](double t) { return path.positionAt(t, hint); };
    auto near = [](const Point2& p, double x, double y) { return std::hypot(p.x - x, p.y - y) <= restTolerance; };
    const CursorPath::Anchor& a = plan.kept[k];
    Leg leg;
    if (k == 0) {
        const Point2 startPos = recorded(plan.tStart);
        leg = {plan.tStart, startPos.x, startPos.y, a.t, a.x, a.y, plan.tStart, a.t};
    } else {
        const CursorPath::Anchor& from = plan.kept[k - 1];
        leg = {from.t, from.x, from.y, a.t, a.x, a.y, from.t, a.t};
    }
    // Departure: the last moment on the grid up to which the pointer rested at the start.
    double depart = leg.t0;
    if (leg.t0 < leg.t1 && near(recorded(leg.t0), leg.x0, leg.y0)) {
        for (double h = depart + restStep; h < leg.t1; h = depart + restStep) {
            if (!near(recorded(h), leg.x0, leg.y0)) break;
            depart = h;
        }
    }
    // Arrival: the earliest moment on the grid from which the pointer rested at the end.
    double arrive = leg.t1;
    if (depart < leg.t1 && near(recorded(leg.t1), leg.x1, leg.y1)) {
        for (double h = arrive - restStep; h > depart; h = arrive - restStep) {
            if (!near(recorded(h), leg.x1, leg.y1)) break;
            arrive = h;
        }
    }
    const double window = arrive - depart;
    if (window >= 0.2) {
        const double distance = std::hypot(leg.x1 - leg.x0, leg.y1 - leg.y0);
        const double travel = std::min(clamp(1.8 * distance, 0.35, 1.1), window);
        leg.moveStart = arrive - travel;
        leg.moveEnd = arrive;
    }
    return leg;
}

// Directed samples first … last − 1 into `out`'s columns (sized for the plan). `legs` holds
// every leg, or at least those up to the first that ends at or after the last sample's time.
void writeDirected(const CursorPath& path, const DirectedPlan& plan, const std::vector<Leg>& legs, std::size_t first,
                   std::size_t last, CursorPath& out) {
    if (first >= last) return;
    // The first leg that does not end before the first sample's moment.
    auto k = static_cast<std::size_t>(
        std::partition_point(legs.begin(), legs.end(), [T = plan.timeAt(first)](const Leg& leg) { return T > leg.t1; }) -
        legs.begin());
    std::int64_t idHint = 0;
    for (std::size_t j = first; j < last; ++j) {
        const double T = plan.timeAt(j);
        while (k < legs.size() && T > legs[k].t1) ++k;
        double x, y;
        if (k >= legs.size()) {
            x = plan.kept.back().x;
            y = plan.kept.back().y;
        } else {
            const Leg& leg = legs[k];
            if (T <= leg.moveStart) {
                x = leg.x0;
                y = leg.y0;
            } else if (T >= leg.moveEnd) {
                x = leg.x1;
                y = leg.y1;
            } else {
                const double u = (T - leg.moveStart) / (leg.moveEnd - leg.moveStart);
                const double q = 2 - 2 * u;
                const double e = u < 0.5 ? 4 * u * u * u : 1 - q * q * q / 2;
                const double cx = (leg.x0 + leg.x1) / 2 - 0.12 * (leg.y1 - leg.y0);
                const double cy = (leg.y0 + leg.y1) / 2 + 0.12 * (leg.x1 - leg.x0);
                const double a = (1 - e) * (1 - e), b = 2 * (1 - e) * e, c = e * e;
                x = a * leg.x0 + b * cx + c * leg.x1;
                y = a * leg.y0 + b * cy + c * leg.y1;
            }
        }
        out.times[j] = T;
        out.xs[j] = static_cast<float>(x);
        out.ys[j] = static_cast<float>(y);
        out.ids[j] = path.ids[path.indexAt(T, idHint)];
    }
}

void sizeFor(CursorPath& out, std::size_t count) {
    reservePresent(out.times, count);
    reservePresent(out.xs, count);
    reservePresent(out.ys, count);
    reservePresent(out.ids, count);
    out.times.resize(count);
    out.xs.resize(count);
    out.ys.resize(count);
    out.ids.resize(count);
}

}  // namespace

CursorPath CursorPath::directed(const std::vector<Anchor>& anchors, double rate) const {
    const auto plan = planDirected(*this, anchors, rate);
    if (!plan) return *this;
    // Each leg depends only on its two anchors and the recorded path, and each sample only on
    // the legs, so both are made in parts at once.
    std::vector<Leg> legs(plan->kept.size());
    const int legParts = partsFor(legs.size() * 256);  // a leg looks at up to hundreds of moments
    runInParts(legParts, [&](int part) {
        std::int64_t hint = 0;
        const std::size_t last = partStart(legs.size(), legParts, part + 1);
        for (std::size_t k = partStart(legs.size(), legParts, part); k < last; ++k) legs[k] = legTo(*this, *plan, k, hint);
    });
    CursorPath out;
    sizeFor(out, plan->count);
    const int sampleParts = partsFor(plan->count);
    runInParts(sampleParts, [&](int part) {
        writeDirected(*this, *plan, legs, partStart(plan->count, sampleParts, part),
                      partStart(plan->count, sampleParts, part + 1), out);
    });
    return out;
}

struct PathPreparation::State {
    CursorPath& path;
    CursorPath* const directed;
    std::vector<float> inX, inY;  // the columns before filtering
    std::optional<ShakeFilter> filter;
    std::optional<DirectedPlan> plan;
    std::size_t parts = 0;
    std::vector<std::size_t> bounds;  // parts + 1 sample indices
    std::vector<ShakeFilter::Ends> ends;
    std::atomic<std::size_t> nextPart = 0;
    std::mutex mutex;
    std::vector<bool> partDone;  // under mutex
    std::size_t donePrefix = 0;  // parts done from the first on, under mutex
    std::exception_ptr error;    // under mutex
    Progress filtered;           // filtered samples, from the first on
    Progress directedWritten;    // directed samples, from the first on
    std::atomic<bool> stop = false;
    std::vector<std::thread> threads;

    State(CursorPath& p, CursorPath* d) : path(p), directed(d) {}

    void fail(std::exception_ptr e) {
        {
            std::lock_guard lock(mutex);
            if (!error) error = std::move(e);
        }
        halt();
    }
    void halt() {
        stop = true;
        filtered.advance(std::numeric_limits<std::size_t>::max());
        directedWritten.advance(std::numeric_limits<std::size_t>::max());
    }

    // Filters one part and tells the reader how far the filtered path is final. The forward
    // pass starts from `forwardIn` when given, else warmed up.
    void filterOnePart(std::size_t part, std::size_t warmUp, const Pass* forwardIn = nullptr) {
        try {
            ends[part] = filter->filterPart(bounds[part], bounds[part + 1], warmUp, path.xs, path.ys, forwardIn);
            std::size_t prefix;
            {
                std::lock_guard lock(mutex);
                partDone[part] = true;
                while (donePrefix < parts && partDone[donePrefix]) ++donePrefix;
                prefix = donePrefix;
            }
            filtered.advance(bounds[prefix]);
        } catch (...) {
            fail(std::current_exception());
        }
    }
    // Filters the parts no one has taken yet. A part right after the one this thread filtered
    // last needs no forward warm-up: its forward pass goes on from where that part's ended,
    // which is the true state when that part's was (and that is what finish() checks).
    void filterParts(std::size_t warmUp) {
        std::size_t last = parts;
        for (std::size_t part = nextPart++; part < parts && !stop; part = nextPart++) {
            filterOnePart(part, warmUp, last + 1 == part ? &ends[last].forwardOut : nullptr);
            last = part;
        }
    }

    // Waits until the filtered path is final up to source time t; false when stopped.
    bool filteredUntil(double t) const {
        const auto after = static_cast<std::size_t>(std::upper_bound(path.times.begin(), path.times.end(), t) -
                                                    path.times.begin());
        filtered.waitFor(std::min(path.size(), after + 2));
        return !stop;
    }

    void direct() {
        try {
            if (!plan) {  // the directed path is the filtered one
                if (!filteredUntil(std::numeric_limits<double>::infinity())) return;
                *directed = path;
                directedWritten.advance(std::numeric_limits<std::size_t>::max());
                return;
            }
            sizeFor(*directed, plan->count);
            // Every time first: a lookup far from its hint searches all of them.
            for (std::size_t j = 0; j < plan->count; ++j) directed->times[j] = plan->timeAt(j);
            std::vector<Leg> legs;
            legs.reserve(plan->kept.size());
            std::int64_t hint = 0;
            constexpr std::size_t block = 4096;
            for (std::size_t first = 0; first < plan->count; first += block) {
                const std::size_t last = std::min(plan->count, first + block);
                const double lastTime = plan->timeAt(last - 1);
                while (legs.size() < plan->kept.size() && (legs.empty() || legs.back().t1 < lastTime)) {
                    if (!filteredUntil(plan->kept[legs.size()].t)) return;
                    legs.push_back(legTo(path, *plan, legs.size(), hint));
                }
                writeDirected(path, *plan, legs, first, last, *directed);
                directedWritten.advance(last);
                if (stop) return;
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    bool spawn(std::function<void()> job) {
        try {
            threads.emplace_back(std::move(job));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }
};

PathPreparation::PathPreparation(CursorPath& path, std::optional<ShakeSettings> shakes, CursorPath* directed,
                                 const std::vector<CursorPath::Anchor>& anchors, double rate)
    : state_(std::make_unique<State>(path, directed)) {
    State& s = *state_;
    const std::size_t n = path.size();
    if (shakes && n >= 3) {
        s.inX = std::move(path.xs);
        s.inY = std::move(path.ys);
        reservePresent(path.xs, n);
        reservePresent(path.ys, n);
        path.xs.resize(n);
        path.ys.resize(n);
        s.filter.emplace(path.times, s.inX, s.inY, shakes->minCutoff, shakes->beta, shakes->dCutoff);
        // Each part warms up its backward pass (the thread's first part its forward one too), so not
        // too many; the first is short, as the reader waits for it.
        s.parts = std::clamp<std::size_t>(n / 32768, 1, 8);
        const std::size_t firstPart = s.parts == 1 ? n : std::min(n / s.parts, std::size_t{16384});
        s.bounds = {0};
        for (std::size_t part = 1; part < s.parts; ++part)
            s.bounds.push_back(firstPart + partStart(n - firstPart, static_cast<int>(s.parts) - 1, static_cast<int>(part) - 1));
        s.bounds.push_back(n);
        s.ends.resize(s.parts);
        s.partDone.assign(s.parts, false);
    } else {
        s.filtered.advance(n);
    }
    if (directed) s.plan = planDirected(path, anchors, rate);
    else s.directedWritten.advance(std::numeric_limits<std::size_t>::max());
    s.threads.reserve(2);
    const bool directing = directed && s.spawn([&s] { s.direct(); });
    if (s.filter) {
        // The first part is filtered here, right away: the reader waits for it first. One
        // thread does the rest: it filters several times faster than the reader reads, and more
        // threads only took cores from the reader on a busy machine.
        s.nextPart = 1;
        const std::size_t warmUp = shakes->warmUp;
        const bool helped = s.parts > 1 && s.spawn([&s, warmUp] { s.filterParts(warmUp); });
        s.filterOnePart(0, warmUp);
        if (!helped) s.filterParts(warmUp);  // no thread to be had: every part here
    }
    if (directed && !directing) s.direct();  // likewise, after the filter
}

PathPreparation::~PathPreparation() {
    state_->halt();
    for (auto& thread : state_->threads)
        if (thread.joinable()) thread.join();
}

void PathPreparation::waitUntil(double t) const {
    const State& s = *state_;
    s.filteredUntil(t);
    if (!s.directed) return;
    std::size_t needed = std::numeric_limits<std::size_t>::max();
    if (s.plan) {
        const double j = std::floor((t - s.plan->tStart) * s.plan->rate);
        needed = !(j < static_cast<double>(s.plan->count)) ? s.plan->count
                 : j > 0                                    ? std::min(s.plan->count, static_cast<std::size_t>(j) + 3)
                                                            : std::min<std::size_t>(s.plan->count, 3);
    }
    s.directedWritten.waitFor(needed);
}

bool PathPreparation::finish() {
    State& s = *state_;
    for (auto& thread : s.threads)
        if (thread.joinable()) thread.join();
    if (s.error) std::rethrow_exception(s.error);
    return !s.filter || ShakeFilter::exact(s.ends);
}

}  // namespace qm
