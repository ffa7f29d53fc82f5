#include "core/export/export_plan.hpp"

#include <algorithm>
#include <cmath>

#include "core/motion/canvas.hpp"

namespace qm {

namespace {

double even(double v) { return static_cast<double>(evenFloor(v)); }

// The canvas of `source` resolution: the crop grown to the look's aspect.
Size2 sourceCanvas(AspectMode aspect, double w, double h) {
    const double q = w / std::max(h, 1.0);
    const double r = ratio(aspect).value_or(q);
    if (q > r) return {even(w), even(w / r)};
    return {even(r * h), even(h)};
}

}  // namespace

std::int64_t exportFrameRate(const ExportSettings& settings) {
    const auto raw = settings.format == ExportFormat::gif ? settings.gifFPS : settings.fps;
    return static_cast<std::int64_t>(ExportPlan::frameRateRange.clamped(static_cast<double>(raw)));
}

ExportPlan planExport(const LookSettings& look, double outputDuration, const Size2& sourcePixelSize,
                      const ExportSettings& settings) {
    ExportPlan plan;
    const double w = look.crop.width * sourcePixelSize.width;
    const double h = look.crop.height * sourcePixelSize.height;
    const double cropAspect = h > 0 ? w / h : 16.0 / 9.0;
    const bool gif = settings.format == ExportFormat::gif;
    plan.fps = exportFrameRate(settings);
    plan.codec = settings.codec;

    if (gif) {
        const double longSide = static_cast<double>(std::min<std::int64_t>(settings.gifLongSide, 1080));
        plan.canvas = CanvasSpec::sizeWithLongSide(look.aspect, cropAspect, longSide);
    } else {
        if (const auto side = shortSide(settings.resolution)) {
            plan.canvas = CanvasSpec::sizeWithShortSide(look.aspect, cropAspect, static_cast<double>(*side));
        } else {
            plan.canvas = sourceCanvas(look.aspect, w, h);
        }
        if (settings.codec == ExportCodec::h264 &&
            (plan.canvas.width > ExportPlan::h264MaxWidth || plan.canvas.height > ExportPlan::h264MaxHeight)) {
            plan.codec = ExportCodec::hevc;
            plan.forcedHEVC = true;
        }
    }

    const double larger = std::max(plan.canvas.width, plan.canvas.height);
    if (larger > 8192) {
        const double scale = 8192 / larger;
        plan.canvas = {even(plan.canvas.width * scale), even(plan.canvas.height * scale)};
    }

    const double duration = std::isfinite(outputDuration) ? std::max(outputDuration, 0.0) : 0.0;
    const double fps = static_cast<double>(plan.fps);
    plan.frameCount = std::max<std::int64_t>(1, truncatedInt(std::ceil(duration * fps), 1));

    const double pixels = plan.canvas.width * plan.canvas.height;
    const double k = bitsPerPixelPerFrame(settings.quality, plan.codec);
    plan.bitrate = std::max<std::int64_t>(1'000'000, truncatedInt(fps * pixels * k, 1'000'000));

    std::int64_t estimate = 0;
    if (gif) {
        estimate = truncatedInt(pixels * static_cast<double>(plan.frameCount) * 0.12, 1);
    } else {
        estimate = truncatedInt(static_cast<double>(plan.bitrate) * duration * 0.45 * 0.125, 1) +
                   truncatedInt(duration * 32'000, 0);
    }
    plan.estimatedBytes = std::max<std::int64_t>(1, estimate);
    return plan;
}

}  // namespace qm
