#include "editor/preview_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/motion/canvas.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm::PreviewLayout {

namespace {

int drawableSide(double pixels) {
    int side = static_cast<int>(std::trunc(pixels));
    if (side < 3) side = 2;
    return side - side % 2;
}

}  // namespace

std::optional<PreviewFit> fit(double width, double height, double aspect, double scale) {
    const double availableWidth = width - 2 * inset;
    const double availableHeight = height - 2 * inset;
    if (availableWidth <= 10 || availableHeight <= 10) return std::nullopt;
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 16.0 / 9.0;
    double w = availableWidth;
    double h = w / aspect;
    if (h > availableHeight) {
        h = availableHeight;
        w = aspect * h;
    }
    const double x = inset + (availableWidth - w) / 2;
    const double y = inset + (availableHeight - h) / 2;
    // Integral, outward to whole points.
    const double left = std::floor(x), top = std::floor(y);
    const double right = std::ceil(x + w), bottom = std::ceil(y + h);
    PreviewFit result;
    result.canvas = {left, top, right - left, bottom - top};
    double pw = result.canvas.width * scale;
    double ph = result.canvas.height * scale;
    const double longer = std::max(pw, ph);
    if (longer > maxDrawableSide) {
        pw *= maxDrawableSide / longer;
        ph *= maxDrawableSide / longer;
    }
    result.drawableWidth = drawableSide(pw);
    result.drawableHeight = drawableSide(ph);
    return result;
}

double canvasAspect(const Project& project, const Size2& sourcePixels) {
    switch (project.look.aspect) {
    case AspectMode::wide: return 16.0 / 9.0;
    case AspectMode::vertical: return 0.5625;
    case AspectMode::square: return 1;
    case AspectMode::classic: return 4.0 / 3.0;
    case AspectMode::tall: return 0.75;
    case AspectMode::automatic: break;
    }
    const Rect2& crop = project.look.crop;
    const double denominator = crop.height * sourcePixels.height;
    if (!(denominator > 0)) return 16.0 / 9.0;
    const double aspect = crop.width * sourcePixels.width / denominator;
    return std::isfinite(aspect) && aspect > 0 ? aspect : 16.0 / 9.0;
}

double stillShortSide(const Size2& sourcePixels, const Rect2& crop) {
    const double side = std::min(sourcePixels.width * crop.width, sourcePixels.height * crop.height);
    if (!std::isfinite(side)) return 360;
    return std::clamp(side, 360.0, 1080.0);
}

StillSize stillSize(const Project& project, double cropAspect, const Size2& sourcePixels, std::optional<int> width) {
    const Size2 canvas =
        CanvasSpec::sizeWithShortSide(project.look.aspect, cropAspect, stillShortSide(sourcePixels, project.look.crop));
    const int cw = static_cast<int>(std::trunc(canvas.width));
    const int ch = static_cast<int>(std::trunc(canvas.height));
    if (!width || *width >= cw || *width <= 0) return {cw, ch};
    int h = static_cast<int>(std::trunc(static_cast<double>(*width) * ch / cw));
    h -= h % 2;
    return {*width, std::max(h, 2)};
}

std::vector<double> editPoints(const Project& project) {
    const TimelineMapper mapper(project.clips);
    std::vector<double> points = mapper.outputStarts();
    for (const ZoomSegment& zoom : project.zooms) {
        if (auto span = mapper.outputSpanForSource(TimeRange{zoom.start, zoom.end})) {
            points.push_back(span->start);
            points.push_back(span->end);
        }
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

double jumpTarget(const std::vector<double>& points, double t, double duration, bool forward) {
    constexpr double margin = 0.05;
    if (forward) {
        for (double p : points)
            if (p > t + margin) return p;
        return duration;
    }
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        if (*it < t - margin) return *it;
    return 0;
}

double timelineHeight(int extraTracks) { return 164 + 42.0 * std::clamp(extraTracks, 0, 4); }

bool isCompactToolbar(double width) { return width < compactToolbarWidth; }

std::string rateLabel(double rate) {
    if (rate == 1) return "1×";
    char text[32];
    std::snprintf(text, sizeof text, "%g×", rate);
    return text;
}

}  // namespace qm::PreviewLayout
