#include "core/model/project.hpp"

namespace qm {
namespace {

Clip wholeRecordingClip(double duration) {
    return Clip{.id = Uuid::random(), .sourceStart = 0, .sourceEnd = duration};
}

void clampInPlace(double& value, const ClosedRange& range) { value = range.clamped(value); }

constexpr ClosedRange unitRange{0, 1};
constexpr ClosedRange splitCameraFractionRange{0.25, 0.6};
constexpr ClosedRange maskCornerRadiusRange{0, 0.5};

}  // namespace

Project::Project(std::string name_, double sourceDuration_)
    : name(std::move(name_)), sourceDuration(sourceDuration_) {
    clips.push_back(wholeRecordingClip(std::max(Clip::minDuration, sourceDuration_)));
}

double Project::outputDuration() const {
    double sum = 0;
    for (const Clip& c : clips) sum += c.outputDuration();
    return sum;
}

void Project::normalize() {
    const double d = std::max(Clip::minDuration, sourceDuration);

    // Clips: sorted, clamped to the recording, the later one giving way on overlap.
    std::stable_sort(clips.begin(), clips.end(),
                     [](const Clip& a, const Clip& b) { return a.sourceStart < b.sourceStart; });
    std::vector<Clip> kept;
    kept.reserve(clips.size());
    for (Clip& c : clips) {
        c.sourceStart = std::min(d, std::max(0.0, c.sourceStart));
        c.sourceEnd = std::min(d, std::max(0.0, c.sourceEnd));
        if (!kept.empty() && kept.back().sourceEnd > c.sourceStart) c.sourceStart = kept.back().sourceEnd;
        clampInPlace(c.speed, Clip::speedRange);
        clampInPlace(c.volume, Clip::volumeRange);
        if (c.sourceEnd - c.sourceStart >= Clip::minDuration) kept.push_back(std::move(c));
    }
    if (kept.empty()) kept.push_back(wholeRecordingClip(d));
    clips = std::move(kept);

    zooms = normalized(std::move(zooms), d);
    for (ZoomSegment& z : zooms) {
        clampInPlace(z.level, ZoomSegment::levelRange);
        clampInPlace(z.lensSize, ZoomSegment::lensSizeRange);
        clampInPlace(z.focus.x, unitRange);
        clampInPlace(z.focus.y, unitRange);
    }

    layouts = normalized(std::move(layouts), d);
    for (LayoutSegment& l : layouts) clampInPlace(l.splitCameraFraction, splitCameraFractionRange);

    masks = normalized(std::move(masks), d);
    for (MaskSegment& m : masks) {
        clampInPlace(m.opacity, unitRange);
        clampInPlace(m.cornerRadius, maskCornerRadiusRange);
    }

    callouts = normalized(std::move(callouts), d);
    for (CalloutSegment& c : callouts) {
        clampInPlace(c.point.x, unitRange);
        clampInPlace(c.point.y, unitRange);
        c.number = std::max<std::int64_t>(1, c.number);
    }

    std::erase_if(chapters, [d](const Chapter& c) { return c.start < 0 || c.start > d; });
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.start < b.start; });

    clampInPlace(brand.watermarkSize, BrandSettings::watermarkSizeRange);
    clampInPlace(brand.watermarkOpacity, BrandSettings::watermarkOpacityRange);
    clampInPlace(brand.introDuration, BrandSettings::introDurationRange);
    clampInPlace(look.padding, LookSettings::paddingRange);
    clampInPlace(look.cornerRadius, LookSettings::cornerRadiusRange);
    clampInPlace(look.shadow.distance, ShadowSettings::distanceRange);
    clampInPlace(look.shadow.softness, ShadowSettings::softnessRange);
    clampInPlace(look.camera.size, CameraSettings::sizeRange);
    clampInPlace(look.camera.roundness, CameraSettings::roundnessRange);
    clampInPlace(brand.outroDuration, BrandSettings::outroDurationRange);
    clampInPlace(brand.lowerThirdDuration, BrandSettings::lowerThirdDurationRange);
    clampInPlace(look.inset, LookSettings::insetRange);
    clampInPlace(look.shadow.opacity, ShadowSettings::opacityRange);
    clampInPlace(look.cursor.size, CursorSettings::sizeRange);
    clampInPlace(look.cursor.idleDelay, CursorSettings::idleDelayRange);
    clampInPlace(look.camera.zoomSizeFactor, CameraSettings::zoomSizeFactorRange);
    clampInPlace(look.animation.motionBlurStrength, AnimationSettings::motionBlurStrengthRange);

    // The crop last: origin first, then each side at least the minimum and inside the square.
    Rect2& crop = look.crop;
    clampInPlace(crop.x, LookSettings::cropOriginRange);
    clampInPlace(crop.y, LookSettings::cropOriginRange);
    crop.width = std::min(1 - crop.x, std::max(LookSettings::cropMinSide, crop.width));
    crop.height = std::min(1 - crop.y, std::max(LookSettings::cropMinSide, crop.height));
}

namespace {

template <class S>
void addOverlaps(std::vector<std::string>& errors, const std::vector<S>& segments, const char* what) {
    for (std::size_t i = 1; i < segments.size(); ++i)
        if (segments[i].start < segments[i - 1].end - 1e-9)
            errors.push_back(std::string(what) + " " + std::to_string(i) + " overlaps previous");
}

}  // namespace

std::vector<std::string> Project::validationErrors() const {
    std::vector<std::string> errors;
    if (clips.empty()) errors.emplace_back("no clips");
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const Clip& c = clips[i];
        const std::string n = std::to_string(i);
        if (c.sourceEnd - c.sourceStart < 0.049999999) errors.push_back("clip " + n + " too short");
        if (c.sourceStart < -1e-9 || c.sourceEnd > sourceDuration + 1e-9) errors.push_back("clip " + n + " out of range");
        if (i > 0 && c.sourceStart < clips[i - 1].sourceEnd - 1e-9) errors.push_back("clip " + n + " overlaps previous");
    }
    addOverlaps(errors, zooms, "zoom");
    addOverlaps(errors, masks, "mask");
    addOverlaps(errors, layouts, "layout");
    addOverlaps(errors, callouts, "callout");
    return errors;
}

}  // namespace qm
