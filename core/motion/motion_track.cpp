#include "core/motion/motion_track.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm {

MotionKey::MotionKey(const Project& project, const FrameFit& fit_)
    : clips(project.clips), zooms(project.zooms), fit(fit_) {
    const CursorSettings& c = project.look.cursor;
    cursor.hidden = c.hidden;
    cursor.hideWhenIdle = c.hideWhenIdle;
    cursor.loopPosition = c.loopPosition;
    cursor.rotateWhileMoving = c.rotateWhileMoving;
    cursor.stopAtEnd = c.stopAtEnd;
    cursor.removeShakes = c.removeShakes;
    cursor.optimizeTypes = c.optimizeTypes;
    cursor.alwaysDefault = c.alwaysDefaultSystemCursor;
    cursor.clickSquash = c.clickEffect != ClickEffect::none;
    cursor.idleDelay = c.idleDelay;
    cursorStyle = project.look.animation.cursorStyle;
    screenStyle = project.look.animation.screenStyle;
    crop = project.look.crop;
}

MotionTrack::MotionTrack(std::vector<MotionSample> samples, std::vector<OutputClick> clicks, double duration,
                         std::optional<MotionKey> key)
    : samples_(std::move(samples)), clicks_(std::move(clicks)), duration_(duration), key_(std::move(key)) {}

MotionSample MotionTrack::sampleAt(double t) const {
    const std::size_t n = samples_.size();
    if (n == 0) return MotionSample{};
    const double u = t * rate;
    if (!(u > 0)) return samples_.front();  // also a NaN time
    const std::int64_t i = truncatedInt(u, std::numeric_limits<std::int64_t>::max());
    if (i >= static_cast<std::int64_t>(n) - 1) return samples_.back();
    const float f = static_cast<float>(u - static_cast<double>(i));
    const MotionSample& a = samples_[static_cast<std::size_t>(i)];
    const MotionSample& b = samples_[static_cast<std::size_t>(i) + 1];
    auto mix = [f](float x, float y) { return x + (y - x) * f; };
    MotionSample s;
    const float la = std::log(a.camScale);
    s.camScale = std::exp(la + (std::log(b.camScale) - la) * f);
    s.camX = mix(a.camX, b.camX);
    s.camY = mix(a.camY, b.camY);
    s.curX = mix(a.curX, b.curX);
    s.curY = mix(a.curY, b.curY);
    s.curAlpha = mix(a.curAlpha, b.curAlpha);
    s.curRotation = mix(a.curRotation, b.curRotation);
    s.curScale = mix(a.curScale, b.curScale);
    s.cursorID = f < 0.5f ? a.cursorID : b.cursorID;
    s.lensAmount = mix(a.lensAmount, b.lensAmount);
    s.lensX = mix(a.lensX, b.lensX);
    s.lensY = mix(a.lensY, b.lensY);
    s.lensLevel = mix(a.lensLevel, b.lensLevel);
    s.lensSize = mix(a.lensSize, b.lensSize);
    return s;
}

std::span<const OutputClick> MotionTrack::recentClicksAt(double t, double window) const {
    if (clicks_.empty()) return {};
    const double from = t - window;
    auto lo = std::lower_bound(clicks_.begin(), clicks_.end(), from,
                               [](const OutputClick& c, double v) { return c.t < v; });
    auto hi = lo;
    while (hi != clicks_.end() && hi->t <= t) ++hi;
    return {lo, hi};
}

}  // namespace qm
