#include "core/export/export_plan.hpp"

#include <algorithm>
#include <cmath>

#include "core/motion/canvas.hpp"

namespace qm {

namespace {

double even(double v) { return static_cast<double>(evenFloor(v)); }

// Measured on exports of the sample project (a screen recording with zooms, a camera and
// sound, 4 and 14 s long, 720p to 4K, 30 and 60 fps): the share of the bit rate it is given
// that the encoder spends. x265 spends about the same share (0.8) at every size; x264 spends less
// the more the picture is scaled up from the recording (a larger canvas holds no more detail),
// about 0.73 at the recording's own size. A lower quality's smaller rate is spent in full, a
// higher one's less, and the slower preset of the maximum quality reaches its picture with
// far less.
double bitrateShare(ExportCodec codec, ExportQuality quality, double upscale) {
    double share = codec == ExportCodec::hevc ? 0.80 : 0.73 * std::pow(std::clamp(upscale, 0.1, 16.0), -0.25);
    switch (quality) {
        case ExportQuality::low: share *= 1.25; break;
        case ExportQuality::medium: share *= 1.12; break;
        case ExportQuality::high: break;
        case ExportQuality::maximum: share *= 0.68; break;
    }
    return std::min(share, 1.0);
}

constexpr double soundBytesPerSecond = 24'500;

// Bytes a GIF stores per pixel and frame, measured on the same sample (480 to 1080 pixels
// wide, 10 and 15 fps): a still stretch stores almost nothing, and a picture scaled down
// further from the recording packs its changes into fewer pixels. Each stored picture also
// carries its own colour table and headers.
double gifBytesPerPixelFrame(double scale) { return 0.0241 * std::pow(std::clamp(scale, 0.01, 16.0), -0.229); }
constexpr double gifBytesPerPicture = 790;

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

    // How far the picture is scaled from the recording's crop.
    const double scale = w > 0 && h > 0 ? pixels / (w * h) : 1.0;
    std::int64_t estimate = 0;
    if (gif) {
        const auto frames = static_cast<double>(plan.frameCount);
        estimate = truncatedInt(frames * (pixels * gifBytesPerPixelFrame(scale) + gifBytesPerPicture), 1);
    } else {
        const double share = bitrateShare(plan.codec, settings.quality, scale);
        estimate = truncatedInt(static_cast<double>(plan.bitrate) * duration * share * 0.125, 1) +
                   (settings.includeAudio ? truncatedInt(duration * soundBytesPerSecond, 0) : 0);
    }
    plan.estimatedBytes = std::max<std::int64_t>(1, estimate);
    return plan;
}

}  // namespace qm
