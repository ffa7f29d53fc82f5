#include "core/motion/cursor_path.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {
namespace {

constexpr double restTolerance = 0.012;  // how far a resting pointer may drift
constexpr double restStep = 1.0 / 60.0;  // grid of the departure and arrival searches

// One One Euro filter running over a column in one direction: its state and its step.
struct OneEuro {
    double minCutoff, beta, dCutoff;
    double filtered = 0;
    double derivative = 0;

    // The filtered value of `value`, reached `dt` seconds after the previous one.
    double next(double value, double dt) {
        constexpr double twoPi = 2 * std::numbers::pi;
        const double rd = twoPi * dCutoff * dt;
        const double ad = rd / (rd + 1);
        const double slope = (value - filtered) / dt;
        derivative = derivative * (1 - ad) + slope * ad;
        const double cutoff = minCutoff + beta * 100 * std::abs(derivative);
        const double r = twoPi * cutoff * dt;
        const double a = r / (r + 1);
        filtered = a * value + (1 - a) * filtered;
        return filtered;
    }
};

// Zero-phase filtering of both position columns: a forward and a backward pass over each,
// averaged. The four passes run in one loop (they do not depend on one another, so the
// processor overlaps them); where the passes cross, the value of the pass that came first
// waits in `first` for the other.
void smoothColumns(const std::vector<double>& times, std::vector<float>& xs, std::vector<float>& ys,
                   double minCutoff, double beta, double dCutoff) {
    const std::size_t n = times.size();
    std::vector<double> firstX(n), firstY(n);
    OneEuro fx{minCutoff, beta, dCutoff}, fy = fx, bx = fx, by = fx;
    auto settle = [&](std::size_t i, double forwardX, double forwardY, double backwardX, double backwardY) {
        xs[i] = static_cast<float>((forwardX + backwardX) / 2);
        ys[i] = static_cast<float>((forwardY + backwardY) / 2);
    };
    for (std::size_t step = 0; step < n; ++step) {
        const std::size_t i = step, j = n - 1 - step;  // the forward and the backward pass's sample
        double vfx, vfy, vbx, vby;
        if (step == 0) {
            vfx = fx.filtered = xs[i];
            vfy = fy.filtered = ys[i];
            vbx = bx.filtered = xs[j];
            vby = by.filtered = ys[j];
        } else {
            const double dtf = std::max(0.001, std::abs(times[i] - times[i - 1]));
            const double dtb = std::max(0.001, std::abs(times[j] - times[j + 1]));
            vfx = fx.next(xs[i], dtf);
            vfy = fy.next(ys[i], dtf);
            vbx = bx.next(xs[j], dtb);
            vby = by.next(ys[j], dtb);
        }
        if (i < j) {
            firstX[i] = vfx;
            firstY[i] = vfy;
            firstX[j] = vbx;
            firstY[j] = vby;
        } else if (i == j) {
            settle(i, vfx, vfy, vbx, vby);
        } else {
            settle(i, vfx, vfy, firstX[i], firstY[i]);
            settle(j, firstX[j], firstY[j], vbx, vby);
        }
    }
}

struct Leg {
    double t0, x0, y0;
    double t1, x1, y1;
    double moveStart, moveEnd;
};

}  // namespace

CursorPath::CursorPath(const std::vector<CursorEvent>& events) {
    times.reserve(events.size());
    xs.reserve(events.size());
    ys.reserve(events.size());
    ids.reserve(events.size());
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
    } else if (i > 0 && t >= times[i - 1]) {
        result = i - 1;
        found = true;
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
    if (times.size() >= 3) smoothColumns(times, xs, ys, minCutoff, beta, dCutoff);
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

CursorPath CursorPath::directed(const std::vector<Anchor>& anchors, double rate) const {
    const std::size_t n = times.size();
    if (n == 0 || anchors.empty() || !(rate > 0) || !std::isfinite(rate)) return *this;
    const double tStart = times.front();
    const double tEnd = times.back();
    // A damaged log can hold one absurd time; resampling such a span would need billions of
    // samples. No real recording is longer than a day, so such a path is left as recorded.
    if (!(tEnd - tStart <= maxDirectedSpan)) return *this;

    // Anchors inside the recorded span (a non-finite time is never inside), by time.
    std::vector<Anchor> sorted;
    for (const auto& a : anchors)
        if (tStart <= a.t && a.t <= tEnd) sorted.push_back(a);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Anchor& a, const Anchor& b) { return a.t < b.t; });
    std::vector<Anchor> kept;
    for (const auto& a : sorted)
        if (kept.empty() || !(a.t - kept.back().t < 0.05)) kept.push_back(a);
    if (kept.empty()) return *this;

    const double samples = std::ceil((tEnd - tStart) * rate) + 1;
    const std::int64_t m = truncatedInt(samples, -1);
    if (m < 1) return *this;

    std::int64_t hint = 0;
    auto recorded = [&](double t) { return positionAt(t, hint); };
    auto near = [](const Point2& p, double x, double y) { return std::hypot(p.x - x, p.y - y) <= restTolerance; };

    std::vector<Leg> legs;
    legs.reserve(kept.size());
    const Point2 startPos = recorded(tStart);
    double px = startPos.x, py = startPos.y, pt = tStart;
    for (const auto& a : kept) {
        Leg leg{pt, px, py, a.t, a.x, a.y, pt, a.t};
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
        legs.push_back(leg);
        pt = a.t;
        px = a.x;
        py = a.y;
    }

    CursorPath out;
    const auto count = static_cast<std::size_t>(m);
    out.times.reserve(count);
    out.xs.reserve(count);
    out.ys.reserve(count);
    out.ids.reserve(count);
    std::size_t k = 0;
    std::int64_t idHint = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const double T = std::min(tEnd, tStart + static_cast<double>(j) / rate);
        while (k < legs.size() && T > legs[k].t1) ++k;
        double x, y;
        if (k >= legs.size()) {
            x = kept.back().x;
            y = kept.back().y;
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
        out.times.push_back(T);
        out.xs.push_back(static_cast<float>(x));
        out.ys.push_back(static_cast<float>(y));
        out.ids.push_back(ids[indexAt(T, idHint)]);
    }
    return out;
}

}  // namespace qm
