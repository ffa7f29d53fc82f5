#include "render/render_scene.hpp"

#include <algorithm>

namespace qm {

double cropAspectOf(const Rect2& crop, const Size2& pixelSize) {
    const double w = crop.width * pixelSize.width;
    const double h = crop.height * pixelSize.height;
    return h > 0 ? w / h : 16.0 / 9.0;
}

namespace {

double easedStep(double u) {
    u = std::clamp(u, 0.0, 1.0);
    return (3 - 2 * u) * u * u;
}

}  // namespace

double RenderScene::cameraVisibility(double t) const {
    if (!project.look.camera.hideDuringSilence || cameraHiddenRanges.empty()) return 1;
    constexpr double fade = 0.3;
    double visibility = 1;
    for (const TimeRange& range : cameraHiddenRanges) {
        if (range.start - fade > t) break;
        if (range.end + fade < t) continue;
        const double a = easedStep((t - range.start) / fade);
        const double b = easedStep((range.end + fade - t) / fade);
        visibility = std::min(visibility, 1 - std::min(a, b));
    }
    return visibility;
}

std::optional<Point2> RenderScene::faceCenter(double t) const {
    if (!project.look.camera.faceTracking || faceTrack.empty()) return std::nullopt;
    if (t <= faceTrack.front().t) return Point2{faceTrack.front().x, faceTrack.front().y};
    if (t >= faceTrack.back().t) return Point2{faceTrack.back().x, faceTrack.back().y};
    std::size_t lo = 0, hi = faceTrack.size() - 1;
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (t >= faceTrack[mid].t) lo = mid;
        else hi = mid;
    }
    const FaceSample& a = faceTrack[lo];
    const FaceSample& b = faceTrack[hi];
    double span = b.t - a.t;
    if (span <= 0.000001) span = 0.000001;
    const double u = easedStep((t - a.t) / span);
    return Point2{a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)};
}

}  // namespace qm
