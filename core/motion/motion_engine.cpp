#include "core/motion/motion_engine.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "core/motion/cursor_path.hpp"
#include "core/motion/parts.hpp"
#include "core/motion/prefault.hpp"
#include "core/motion/spring.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm::MotionEngine {
namespace {

constexpr double stepDt = 1.0 / 240.0;

// A simulation step's length, and how far a fade of the cursor moves in it.
struct StepLength {
    double dt;
    double fadeIn;   // a fade-in takes 0.12 s
    double fadeOut;  // a fade-out takes 0.2 s
    constexpr explicit StepLength(double seconds) : dt(seconds), fadeIn(seconds / 0.12), fadeOut(seconds / 0.2) {}
};
constexpr StepLength firstStep{0}, fullStep{stepDt};
constexpr SpringParameters tiltSpring{120, 20};
constexpr SpringParameters squashSpring{500, 28};

// Distance thresholds compare squared lengths: the same answer as a hypotenuse, cheaper in
// the per-step path.
bool fartherThan(double dx, double dy, double limit) { return dx * dx + dy * dy > limit * limit; }

struct ActiveZoom {
    TimeRange range;  // output seconds
    const ZoomSegment* zoom = nullptr;
    double logLevel = 0;  // ln(zoom->level), the camera scale's offset while it is in force
    Point2 half;          // half the frame's extent at the zoom's level, crop-normalized
    std::optional<Point2> aim;  // crop-normalized
    double firstClickOutput = 0;
    bool hasTarget = false;
};

// One build: the prepared inputs and the working state of the simulation.
class Builder {
public:
    // `beside`: long paths are prepared on threads of their own while the simulation follows.
    Builder(const MotionInput& input, bool beside)
        : beside_(beside),
          input_(input),
          project_(input.project),
          cursor_(project_.look.cursor),
          crop_(project_.look.crop),
          fit_(input.fit),
          mapper_(project_.clips),
          D_(mapper_.outputDuration()) {}

    std::shared_ptr<const MotionTrack> run(const std::function<bool()>& isCancelled);
    // After run(): the paths prepared beside it were not exactly the plain ones (a part of the
    // shake filter guessed its start wrong), so the result must be built again without that.
    bool inexact() const { return inexact_; }

private:
    Point2 normalize(double x, double y) const {
        if (wholeCrop_) return {x, y};  // what the division by 1 gives
        return {(x - crop_.x) / std::max(crop_.width, 1e-6), (y - crop_.y) / std::max(crop_.height, 1e-6)};
    }
    void prepare();
    // The clicks, press spans and usable zooms in output time: from the events and clips alone.
    void findClicksAndZooms();
    // One kind of lookup's reader of the clips, and its search hints into the prepared and into
    // the directed path. A hint is left on the sample its last lookup found.
    struct Hints {
        explicit Hints(const TimelineMapper& mapper) : clips(mapper) {}
        TimelineMapper::Reader clips;
        std::int64_t path = 0;
        std::int64_t directed = 0;
        bool lastDirected = false;  // the last lookup read the directed path
    };
    Point2 pos(double outputTime, Hints& hints);
    // What a step of the cursor reads of the paths: where it aims and where the pointer is.
    struct CursorInput {
        Point2 aim, raw;
        std::size_t clip = 0;  // the clip at the step's time
    };
    // The steps' inputs that lead to a sample, and its cursor image.
    struct SampleInput {
        CursorInput steps[2];
        std::uint16_t cursorID = 0;
    };
    // The cursor's share of a step, in two: the lookups of the paths (and the click that pulls
    // the aim onto it), then the springs and the fades. Neither reads anything of the camera's
    // and the lens's, which zoomPart steps, nor does zoomPart read the cursor's.
    CursorInput cursorInput(double t);
    void cursorSprings(double t, const StepLength& length, const CursorInput& in);
    // The cursor image of the sample at t, once its steps' lookups are made.
    std::uint16_t cursorIDAt(double t);
    void zoomPart(double t, double dt);
    void enterZoom(const ActiveZoom* next);
    void follow(Point2& centre, const Point2& p, const Point2& half) const;
    // The camera's and the lens's fields of a sample.
    struct CameraFields {
        float camScale, camX, camY, lensAmount, lensX, lensY, lensLevel, lensSize;
    };
    // Writes the cursor's fields of the sample at t.
    void recordCursor(double t, std::uint16_t cursorID, MotionSample& s) const;
    CameraFields cameraFields() const;
    static void put(const CameraFields& c, MotionSample& s);
    // Waits, before sample i, for the paths prepared beside as far as its stretch reads them.
    void waitForPaths(std::size_t i) const;
    // The simulation steps that lead to sample i, each given to step(t, length, k) with k its
    // place among them.
    template <typename Step>
    void stepsOfSample(std::size_t i, const Step& step) const;
    // The cursor's steps that lead to sample i, lookups and springs, and the sample's cursor
    // image; and the camera's steps.
    std::uint16_t stepCursor(std::size_t i);
    void stepCamera(std::size_t i);
    // Appends `count` samples; false when cancelled.
    bool simulate(std::vector<MotionSample>& samples, std::size_t count, const std::function<bool()>& isCancelled);
    // The same samples, with the camera's part and the cursor's lookups made on threads of
    // their own while the calling thread steps the cursor's springs.
    bool simulateSplit(std::vector<MotionSample>& samples, std::size_t count, const std::function<bool()>& isCancelled);
    // From this many samples on (some two minutes) the split pays for its threads.
    static constexpr std::size_t splitSamples = 1 << 14;

    const bool beside_;
    bool inexact_ = false;
    const MotionInput& input_;
    const Project& project_;
    const CursorSettings& cursor_;
    const Rect2 crop_;
    // Not cropped: normalizing changes nothing (a crop origin of −0 would turn −0 into +0).
    const bool wholeCrop_ = crop_ == Rect2::unit && !std::signbit(crop_.x) && !std::signbit(crop_.y);
    const FrameFit fit_;
    const TimelineMapper mapper_;
    const double D_;
    // Half the frame's extent with no zoom in force, crop-normalized.
    const Point2 restHalf_{fit_.anchorOverFrame.width * 0.5 / fit_.baseScale,
                           fit_.anchorOverFrame.height * 0.5 / fit_.baseScale};

    CursorPath path_;
    std::optional<CursorPath> directed_;
    std::vector<char> readsDirected_;  // per clip: its cursor follows directed_
    std::optional<PathPreparation> preparation_;  // after the paths it writes: ends first
    std::optional<SpringParameters> cursorSpring_;
    double lookAhead_ = 0;
    SpringParameters cameraSpring_;
    std::vector<OutputClick> clicks_;
    std::vector<TimeRange> pressSpans_;
    std::vector<ActiveZoom> zooms_;
    double L_ = 0;
    Point2 p0_;

    // The state each stage of a step changes, on cache lines of its own: a long take runs the
    // stages on threads of their own at once.
    // The cursor's lookups: the clicks not yet passed, and each kind of lookup's hints (each
    // walks forward through time, so every lookup costs a few comparisons; a shared hint would
    // jump back and forth and bisect).
    alignas(64) std::span<const OutputClick> clicksAhead_;
    Hints aimHints_{mapper_}, rawHints_{mapper_};
    std::int64_t idHint_ = 0;

    // The cursor's springs and fades, and the presses not yet released.
    alignas(64) Spring curX_, curY_, tilt_{0}, squash_{1};
    double opacity_ = 1;
    std::size_t lastClipIndex_ = 0;
    std::optional<Point2> frozenTarget_;
    Point2 lastMoved_;
    double lastMoveTime_ = -std::numeric_limits<double>::infinity();
    std::span<const TimeRange> pressesAhead_;

    // The camera's and the lens's, and the zooms not yet over.
    alignas(64) Spring camScale_, camX_, camY_, lensAmount_{0}, lensX_, lensY_;
    Point2 focus_, lensCentre_;
    // Until the first lens zoom the lens rests where it began (its targets stay put), and its
    // springs are not stepped: a step would leave them as they are.
    bool lensMoves_ = true;
    double lensLevel_ = 2, lensSize_ = 0.17;
    const ActiveZoom* current_ = nullptr;
    std::span<const ActiveZoom> zoomsAhead_;
    Hints followHints_{mapper_};
    // (The builder's size is a whole number of cache lines: nothing after it shares the last.)
};

[[gnu::always_inline]] inline Point2 Builder::pos(double outputTime, Hints& hints) {
    const auto source = hints.clips.sourceAtOutput(outputTime);
    Point2 p;
    hints.lastDirected = readsDirected_[source.clipIndex];
    if (hints.lastDirected)
        p = directed_->positionAt(source.time, hints.directed);
    else
        p = path_.positionAt(source.time, hints.path);
    return normalize(p.x, p.y);
}

void Builder::findClicksAndZooms() {
    const auto& events = input_.cursorLog.events;
    // Clicks and press spans in output time.
    bool pressed = false;
    double pressStart = 0;
    for (const auto& e : events) {
        if (e.kind == CursorEvent::Kind::down) {
            const auto t = mapper_.outputAtSource(e.t);
            if (!t) continue;  // pressed in removed source time
            const Point2 p = normalize(e.x, e.y);
            clicks_.push_back({*t, p.x, p.y});
            if (pressed) pressSpans_.push_back({pressStart, pressStart + 0.1});
            pressStart = *t;
            pressed = true;
        } else if (e.kind == CursorEvent::Kind::up && pressed) {
            const double end = mapper_.nearestOutputAtSource(e.t);
            pressSpans_.push_back({pressStart, end > pressStart + 0.08 ? end : pressStart + 0.08});
            pressed = false;
        }
    }
    if (pressed) pressSpans_.push_back({pressStart, pressStart + 0.1});
    std::stable_sort(clicks_.begin(), clicks_.end(), [](const OutputClick& a, const OutputClick& b) { return a.t < b.t; });

    // Usable zooms in output time.
    for (const auto& z : project_.zooms) {
        if (!z.isEnabled) continue;
        const auto ranges = mapper_.outputRangesForSource(z.range());
        if (ranges.empty() || !(ranges.back().end > ranges.front().start)) continue;
        ActiveZoom a;
        a.range = {ranges.front().start, ranges.back().end};
        a.zoom = &z;
        a.logLevel = std::log(z.level);
        a.half = {fit_.anchorOverFrame.width * 0.5 / (fit_.baseScale * z.level),
                  fit_.anchorOverFrame.height * 0.5 / (fit_.baseScale * z.level)};
        if (z.mode == ZoomMode::manual) {
            a.aim = normalize(z.focus.x, z.focus.y);
            a.firstClickOutput = a.range.start;
            a.hasTarget = true;
        } else {
            const auto click = std::lower_bound(clicks_.begin(), clicks_.end(), a.range.start,
                                                [](const OutputClick& c, double v) { return c.t < v; });
            if (click != clicks_.end() && click->t < a.range.end) {
                a.firstClickOutput = click->t;
                a.hasTarget = true;
                a.aim = z.elementRect ? normalize(z.elementRect->midX(), z.elementRect->midY())
                                      : Point2{click->x, click->y};
            } else {
                a.firstClickOutput = a.range.start;
            }
        }
        zooms_.push_back(a);
    }
    std::stable_sort(zooms_.begin(), zooms_.end(),
                     [](const ActiveZoom& a, const ActiveZoom& b) { return a.range.start < b.range.start; });
}

void Builder::prepare() {
    const auto& events = input_.cursorLog.events;
    const bool anyDirect =
        std::any_of(project_.clips.begin(), project_.clips.end(), [](const Clip& c) { return c.directCursor; });
    std::vector<CursorPath::Anchor> anchors;
    // The paths are prepared beside the simulation given three cores or more; on two, the
    // simulation and the two threads preparing its paths take turns on the cores and are
    // slower. When the paths need that work, what needs only the events and the clips is found
    // meanwhile (without it, a thread costs about what it saves).
    const bool prepareBeside = beside_ && partsFor(events.size()) > 2;
    runBeside(
        cursor_.removeShakes || anyDirect ? events.size() : 0,
        [&] {
            path_ = CursorPath(events);
            if (cursor_.optimizeTypes) path_ = std::move(path_).optimizingCursorTypes(0.15);
            if (cursor_.removeShakes && !prepareBeside) path_ = std::move(path_).removingShakes(1.2, 0.02, 1.0);
        },
        [&] {
            findClicksAndZooms();
            if (anyDirect) anchors = CursorPath::anchorsFrom(events);
        });
    const bool direct = anyDirect && !path_.isEmpty();
    if (prepareBeside && (cursor_.removeShakes || direct)) {
        using Shakes = PathPreparation::ShakeSettings;
        preparation_.emplace(path_, cursor_.removeShakes ? std::optional(Shakes{1.2, 0.02, 1.0}) : std::nullopt,
                             direct ? &directed_.emplace() : nullptr, anchors, 120);
        preparation_->waitUntil(mapper_.sourceAtOutput(0).time);
    } else if (direct) {
        directed_ = path_.directed(anchors, 120);
    }
    for (const Clip& clip : project_.clips) readsDirected_.push_back(directed_ && clip.directCursor);

    cursorSpring_ = SpringParameters::cursor(project_.look.animation.cursorStyle);
    lookAhead_ = lookAhead(project_.look.animation.cursorStyle);
    cameraSpring_ = SpringParameters::screen(project_.look.animation.screenStyle);

    L_ = std::log(std::max(1.0, fit_.baseScale));
    if (path_.isEmpty()) {
        p0_ = normalize(0.5, 0.5);
    } else {
        std::int64_t hint = 0;
        const Point2 p = path_.positionAt(mapper_.sourceAtOutput(0).time, hint);
        p0_ = normalize(p.x, p.y);
    }

    curX_ = Spring(p0_.x);
    curY_ = Spring(p0_.y);
    camScale_ = Spring(L_);
    camX_ = Spring(p0_.x);
    camY_ = Spring(p0_.y);
    focus_ = p0_;
    lensX_ = Spring(p0_.x);
    lensY_ = Spring(p0_.y);
    lensCentre_ = p0_;
    opacity_ = !path_.isEmpty() && !cursor_.hidden ? 1 : 0;
    lastMoved_ = p0_;

    // A zoom that is already in force at the start begins settled.
    if (!zooms_.empty() && zooms_[0].range.start <= 0 && zooms_[0].hasTarget && zooms_[0].aim) {
        const ActiveZoom& z = zooms_[0];
        if (z.zoom->style == ZoomStyle::lens) {
            lensAmount_ = Spring(1);
            lensCentre_ = *z.aim;
            lensX_ = Spring(z.aim->x);
            lensY_ = Spring(z.aim->y);
            lensLevel_ = z.zoom->level;
            lensSize_ = z.zoom->lensSize;
        } else {
            camScale_ = Spring(L_ + std::log(z.zoom->level));
            focus_ = *z.aim;
            camX_ = Spring(z.aim->x);
            camY_ = Spring(z.aim->y);
        }
    }
    clicksAhead_ = clicks_;
    pressesAhead_ = pressSpans_;
    zoomsAhead_ = zooms_;
    lensMoves_ = !(lensAmount_.restsOn(0) && lensX_.restsOn(lensCentre_.x) && lensY_.restsOn(lensCentre_.y));
}

Builder::CursorInput Builder::cursorInput(double t) {
    const std::size_t ci = mapper_.clipIndexAtOutput(t);
    const bool smooth = cursorSpring_ && project_.clips[ci].smoothCursor;
    const double aimTime = smooth ? std::min(mapper_.outputStarts()[ci + 1] - 0.0001, t + lookAhead_) : t;
    CursorInput in{pos(aimTime, aimHints_), pos(t, rawHints_), ci};

    // A click close in time pulls the target exactly onto it.
    while (!clicksAhead_.empty() && clicksAhead_.front().t < t - 0.06) clicksAhead_ = clicksAhead_.subspan(1);
    if (!clicksAhead_.empty() && std::abs(clicksAhead_.front().t - t) <= 0.06)
        in.aim = {clicksAhead_.front().x, clicksAhead_.front().y};
    return in;
}

void Builder::cursorSprings(double t, const StepLength& length, const CursorInput& in) {
    const double dt = length.dt;
    const std::size_t ci = in.clip;
    const Clip& clip = project_.clips[ci];
    const bool smooth = cursorSpring_ && clip.smoothCursor;
    Point2 aim = in.aim;
    const Point2& raw = in.raw;

    if (cursor_.loopPosition && t > D_ - 1) {
        const double w = smoothstep((t - (D_ - 1)) / 0.6);
        aim = {aim.x + w * (p0_.x - aim.x), aim.y + w * (p0_.y - aim.y)};
    } else if (cursor_.stopAtEnd && t > D_ - 0.5) {
        if (!frozenTarget_) frozenTarget_ = aim;
        aim = *frozenTarget_;
    }

    // A cut to a far-away position jumps instead of gliding.
    if (ci != lastClipIndex_) {
        if (fartherThan(aim.x - curX_.x, aim.y - curY_.x, 0.3)) {
            curX_.snapTo(aim.x);
            curY_.snapTo(aim.y);
        }
        lastClipIndex_ = ci;
    }

    if (smooth) {
        curX_.step(aim.x, *cursorSpring_, dt);
        curY_.step(aim.y, *cursorSpring_, dt);
    } else {
        curX_.snapTo(aim.x);
        curY_.snapTo(aim.y);
    }

    if (cursor_.rotateWhileMoving) tilt_.step(clamp(-0.25 * curX_.v, -0.26, 0.26), tiltSpring, dt);

    if (cursor_.clickEffect != ClickEffect::none) {
        while (!pressesAhead_.empty() && t > pressesAhead_.front().end) pressesAhead_ = pressesAhead_.subspan(1);
        const bool held =
            !pressesAhead_.empty() && pressesAhead_.front().start <= t && t < pressesAhead_.front().end;
        squash_.step(held ? 0.82 : 1, squashSpring, dt);
    }

    // Only an idle cursor is hidden by how long ago it moved.
    if (cursor_.hideWhenIdle && fartherThan(raw.x - lastMoved_.x, raw.y - lastMoved_.y, 0.002)) {
        lastMoved_ = raw;
        lastMoveTime_ = t;
    }

    const bool inside = -0.02 <= raw.x && raw.x <= 1.02 && -0.02 <= raw.y && raw.y <= 1.02;
    const bool idle = cursor_.hideWhenIdle && t - lastMoveTime_ >= cursor_.idleDelay;
    const bool visible = !cursor_.hidden && inside && !clip.hideCursor && !idle;
    if (visible)
        opacity_ = std::min(1.0, opacity_ + length.fadeIn);
    else
        opacity_ = std::max(0.0, opacity_ - length.fadeOut);
}

std::uint16_t Builder::cursorIDAt(double t) {
    if (cursor_.alwaysDefaultSystemCursor || path_.isEmpty()) return 0;
    // The last step read the recorded path at t: that sample.
    if (!rawHints_.lastDirected) return path_.ids[static_cast<std::size_t>(rawHints_.path)];
    return path_.ids[path_.indexAt(mapper_.sourceAtOutput(t).time, idHint_)];
}

// Moves `centre` just enough that p lies within 0.55 of the half extents around it.
void Builder::follow(Point2& centre, const Point2& p, const Point2& half) const {
    if (p.x > centre.x + 0.55 * half.x)
        centre.x = p.x - 0.55 * half.x;
    else if (p.x < centre.x - 0.55 * half.x)
        centre.x = p.x + 0.55 * half.x;
    if (p.y > centre.y + 0.55 * half.y)
        centre.y = p.y - 0.55 * half.y;
    else if (p.y < centre.y - 0.55 * half.y)
        centre.y = p.y + 0.55 * half.y;
}

void Builder::enterZoom(const ActiveZoom* next) {
    const bool nextLens = next && next->zoom->style == ZoomStyle::lens;
    const bool nextClassic = next && next->zoom->style == ZoomStyle::classic;
    if (current_ && current_->zoom->instant) {
        if (current_->zoom->style == ZoomStyle::classic && !nextClassic) camScale_.snapTo(L_);
        if (current_->zoom->style == ZoomStyle::lens && !nextLens) lensAmount_.snapTo(0);
    }
    current_ = next;
    if (!next) return;
    const ZoomSegment& z = *next->zoom;
    if (nextLens) {
        lensMoves_ = true;
        if (next->aim) lensCentre_ = *next->aim;
        lensLevel_ = z.level;
        lensSize_ = z.lensSize;
        if (lensAmount_.x < 0.05) {
            lensX_.snapTo(lensCentre_.x);
            lensY_.snapTo(lensCentre_.y);
        }
        if (z.instant && next->hasTarget) lensAmount_.snapTo(1);
    } else {
        if (next->aim) focus_ = *next->aim;
        if (std::exp(camScale_.x) < 1.02 * fit_.baseScale) {
            camX_.snapTo(focus_.x);
            camY_.snapTo(focus_.y);
        }
        if (z.instant && next->hasTarget) {
            camScale_.snapTo(L_ + next->logLevel);
            camX_.snapTo(focus_.x);
            camY_.snapTo(focus_.y);
        }
    }
}

void Builder::zoomPart(double t, double dt) {
    while (!zoomsAhead_.empty() && zoomsAhead_.front().range.end <= t) zoomsAhead_ = zoomsAhead_.subspan(1);
    const ActiveZoom* active =
        !zoomsAhead_.empty() && zoomsAhead_.front().range.start <= t ? &zoomsAhead_.front() : nullptr;
    if (active != current_) enterZoom(active);

    double scaleTarget = L_;
    double lensTarget = 0;
    const bool canFollow = !path_.isEmpty();
    if (current_) {
        const ZoomSegment& z = *current_->zoom;
        const bool following = z.mode == ZoomMode::automatic && t >= current_->firstClickOutput && canFollow;
        if (z.style == ZoomStyle::classic && current_->hasTarget) {
            scaleTarget = L_ + current_->logLevel;
            if (following) follow(focus_, pos(std::min(D_, t + 0.25), followHints_), current_->half);
        } else if (z.style == ZoomStyle::lens && current_->hasTarget) {
            lensTarget = 1;
            if (following) {
                const Point2 p = pos(std::min(D_, t + 0.1), followHints_);
                if (p.x > lensCentre_.x + 0.02)
                    lensCentre_.x = p.x - 0.02;
                else if (p.x < lensCentre_.x - 0.02)
                    lensCentre_.x = p.x + 0.02;
                if (p.y > lensCentre_.y + 0.02)
                    lensCentre_.y = p.y - 0.02;
                else if (p.y < lensCentre_.y - 0.02)
                    lensCentre_.y = p.y + 0.02;
            }
        }
    } else if (fit_.followCursorAtRest && canFollow) {
        follow(focus_, pos(std::min(D_, t + 0.25), followHints_), restHalf_);
    }

    // The camera rests for long stretches: a spring at rest on its target is left as it is,
    // which is what a step would give.
    const auto settle = [&](Spring& spring, double target) {
        if (!spring.restsOn(target)) spring.step(target, cameraSpring_, dt);
    };
    settle(camScale_, scaleTarget);
    settle(camX_, focus_.x);
    settle(camY_, focus_.y);
    if (lensMoves_) {
        lensAmount_.step(lensTarget, cameraSpring_, dt);
        lensX_.step(lensCentre_.x, cameraSpring_, dt);
        lensY_.step(lensCentre_.y, cameraSpring_, dt);
    }
}

void Builder::recordCursor(double t, std::uint16_t cursorID, MotionSample& s) const {
    double cx = curX_.x, cy = curY_.x;
    if (cursor_.loopPosition && t > D_ - 0.15) {
        const double w = smoothstep((t - (D_ - 0.15)) / 0.15);
        cx += w * (p0_.x - cx);
        cy += w * (p0_.y - cy);
    }
    s.curX = static_cast<float>(cx);
    s.curY = static_cast<float>(cy);
    s.curAlpha = static_cast<float>(opacity_);
    s.curRotation = static_cast<float>(tilt_.x);
    s.curScale = static_cast<float>(squash_.x);
    s.cursorID = cursorID;
}

Builder::CameraFields Builder::cameraFields() const {
    return {static_cast<float>(std::exp(camScale_.x)),
            static_cast<float>(camX_.x),
            static_cast<float>(camY_.x),
            static_cast<float>(clamp(lensAmount_.x, 0.0, 1.0)),
            static_cast<float>(lensX_.x),
            static_cast<float>(lensY_.x),
            static_cast<float>(lensLevel_),
            static_cast<float>(lensSize_)};
}

void Builder::put(const CameraFields& c, MotionSample& s) {
    s.camScale = c.camScale;
    s.camX = c.camX;
    s.camY = c.camY;
    s.lensAmount = c.lensAmount;
    s.lensX = c.lensX;
    s.lensY = c.lensY;
    s.lensLevel = c.lensLevel;
    s.lensSize = c.lensSize;
}

void Builder::waitForPaths(std::size_t i) const {
    // The paths as far as this stretch of samples looks ahead (half a second at most).
    if (preparation_ && i % 256 == 0)
        preparation_->waitUntil(mapper_.sourceAtOutput(std::min(D_, static_cast<double>(i + 256) / 120.0 + 0.5)).time);
}

template <typename Step>
void Builder::stepsOfSample(std::size_t i, const Step& step) const {
    const double t = static_cast<double>(i) / 120.0;
    if (i == 0) {
        // The first sample: a step of no length, which only a cursor that has a path makes.
        if (!path_.isEmpty()) step(0.0, firstStep, 0);
    } else {
        step(t - stepDt, fullStep, 0);
        step(t, fullStep, 1);
    }
}

std::uint16_t Builder::stepCursor(std::size_t i) {
    if (!path_.isEmpty()) {
        waitForPaths(i);
        stepsOfSample(i, [this](double t, const StepLength& length, int) { cursorSprings(t, length, cursorInput(t)); });
    }
    return cursorIDAt(static_cast<double>(i) / 120.0);
}

void Builder::stepCamera(std::size_t i) {
    waitForPaths(i);
    stepsOfSample(i, [this](double t, const StepLength& length, int) { zoomPart(t, length.dt); });
}

bool Builder::simulate(std::vector<MotionSample>& samples, std::size_t count, const std::function<bool()>& isCancelled) {
    reservePresent(samples, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 4096 == 0 && isCancelled && isCancelled()) return false;
        MotionSample& s = samples.emplace_back();
        recordCursor(static_cast<double>(i) / 120.0, stepCursor(i), s);
        stepCamera(i);
        put(cameraFields(), s);
    }
    return true;
}

namespace {

// A stage of the simulation on a thread of its own: it makes a result for every sample in
// order and hands them to the calling thread through a ring of blocks, each block read only
// once written whole and written again only once read.
template <typename T>
class StageBeside {
public:
    // Blocks of some 8 s, and a ring long enough that a stage held up for a while (its
    // thread descheduled) does not hold up the others at once.
    static constexpr std::size_t block = 1024, ringSize = block * 32;

    // Calls make(i, result) for every sample i from 0 to count − 1. Throws std::system_error
    // when no thread can be made.
    template <typename Make>
    StageBeside(std::size_t count, Make make) : count_(count), ring_(std::min(count, ringSize)) {
        thread_ = std::thread([this, make = std::move(make)] {
            try {
                for (std::size_t i = 0; i < count_; ++i) {
                    if (i % block == 0) {
                        if (i >= ringSize) taken_.spinThenWaitFor(i - ringSize + block);
                        if (stop_.load(std::memory_order_relaxed)) return;
                    }
                    make(i, ring_[i % ringSize]);
                    if ((i + 1) % block == 0 || i + 1 == count_) made_.advance(i + 1);
                }
            } catch (...) {
                failure_ = std::current_exception();
                failed_ = true;
                made_.advance(std::numeric_limits<std::size_t>::max());
            }
        });
    }
    ~StageBeside() { join(); }
    StageBeside(const StageBeside&) = delete;
    StageBeside& operator=(const StageBeside&) = delete;

    // Sample i's result, once its block is made; i rises by one from call to call. Rethrows
    // the stage's failure.
    const T& at(std::size_t i) {
        if (i >= ready_) {
            ready_ = made_.spinThenWaitFor(std::min(count_, i - i % block + block));
            if (failed_) {
                join();
                std::rethrow_exception(failure_);
            }
        }
        return ring_[i % ringSize];
    }
    // Sample i's result (and every one before it) is no longer read.
    void done(std::size_t i) {
        if ((i + 1) % block == 0) taken_.advance(i + 1);
    }

private:
    void join() {
        if (!thread_.joinable()) return;
        stop_ = true;
        taken_.advance(std::numeric_limits<std::size_t>::max());
        thread_.join();
    }

    const std::size_t count_;
    std::vector<T> ring_;
    std::size_t ready_ = 0;  // the calling thread's: samples known to be made
    alignas(64) Progress made_;
    alignas(64) Progress taken_;
    std::atomic<bool> stop_ = false, failed_ = false;
    std::exception_ptr failure_;  // read once the thread has ended
    std::thread thread_;
};

}  // namespace

bool Builder::simulateSplit(std::vector<MotionSample>& samples, std::size_t count,
                            const std::function<bool()>& isCancelled) {
    std::optional<StageBeside<CameraFields>> camera;
    try {
        camera.emplace(count, [this](std::size_t i, CameraFields& out) {
            stepCamera(i);
            out = cameraFields();
        });
    } catch (const std::system_error&) {
        return simulate(samples, count, isCancelled);  // no thread: one part after the other
    }
    // The lookups need a third core; on two (or with no thread to spare) they stay with the
    // springs.
    std::optional<StageBeside<SampleInput>> inputs;
    if (!path_.isEmpty() && usableCores() > 2) {
        try {
            inputs.emplace(count, [this](std::size_t i, SampleInput& out) {
                waitForPaths(i);
                stepsOfSample(i, [&](double t, const StepLength&, int k) { out.steps[k] = cursorInput(t); });
                out.cursorID = cursorIDAt(static_cast<double>(i) / 120.0);
            });
        } catch (const std::system_error&) {
        }
    }
    // The samples' pages are made present while the stages beside start.
    reservePresent(samples, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 4096 == 0 && isCancelled && isCancelled()) return false;
        std::uint16_t cursorID;
        if (inputs) {
            const SampleInput& in = inputs->at(i);
            stepsOfSample(i, [&](double t, const StepLength& length, int k) { cursorSprings(t, length, in.steps[k]); });
            cursorID = in.cursorID;
            inputs->done(i);
        } else {
            cursorID = stepCursor(i);
        }
        MotionSample& s = samples.emplace_back();
        recordCursor(static_cast<double>(i) / 120.0, cursorID, s);
        put(camera->at(i), s);
        camera->done(i);
    }
    return true;
}

std::shared_ptr<const MotionTrack> Builder::run(const std::function<bool()>& isCancelled) {
    const FrameFit fit = input_.fit;
    if (project_.clips.empty()) {
        // Not a normalized project: nothing plays, so the camera rests and no cursor shows.
        if (isCancelled && isCancelled()) return nullptr;
        MotionSample rest;
        rest.camScale = static_cast<float>(std::max(1.0, fit.baseScale));
        rest.curAlpha = 0;
        return std::make_shared<const MotionTrack>(std::vector<MotionSample>(2, rest), std::vector<OutputClick>{}, 0,
                                                   MotionKey(project_, fit));
    }
    prepare();
    const std::int64_t n = std::max<std::int64_t>(0, truncatedInt(std::ceil(120 * D_), 0)) + 2;
    const auto count = static_cast<std::size_t>(n);
    std::vector<MotionSample> samples;
    // The camera and the lens never read the cursor's springs, nor the cursor the camera's:
    // a long take simulates them side by side, each with the same steps as alone.
    const bool split = beside_ && count >= splitSamples && usableCores() > 1;
    if (!(split ? simulateSplit(samples, count, isCancelled) : simulate(samples, count, isCancelled))) return nullptr;
    if (preparation_ && !preparation_->finish()) {
        inexact_ = true;
        return nullptr;
    }
    return std::make_shared<const MotionTrack>(std::move(samples), std::move(clicks_), D_, MotionKey(project_, fit));
}

}  // namespace

std::shared_ptr<const MotionTrack> build(const MotionInput& input, const std::function<bool()>& isCancelled) {
    Builder builder(input, true);
    auto track = builder.run(isCancelled);
    if (!builder.inexact()) return track;
    return Builder(input, false).run(isCancelled);
}

}  // namespace qm::MotionEngine
