#include "core/model/brand_settings.hpp"

#include <algorithm>

namespace qm {
namespace {

// Length of the intro's fade-out and the outro's fade-in, and of the lower third's ramps.
constexpr double kCardFade = 0.5;
constexpr double kLowerThirdRamp = 0.35;

}  // namespace

std::string_view title(BrandFont font) {
    switch (font) {
        case BrandFont::system: return "System";
        case BrandFont::rounded: return "Rounded";
        case BrandFont::serif: return "Serif";
        case BrandFont::mono: return "Mono";
    }
    return {};
}

double BrandSettings::introAlphaAt(double t) const {
    if (!introEnabled || (introTitle.empty() && introSubtitle.empty())) return 0;
    if (t >= introDuration) return 0;
    return smoothstep((introDuration - t) / kCardFade);
}

double BrandSettings::outroAlphaAt(double t, double duration) const {
    if (!outroEnabled || (outroTitle.empty() && outroSubtitle.empty())) return 0;
    const double begin = duration - outroDuration;
    if (t < begin) return 0;
    return smoothstep((t - begin) / kCardFade);
}

double BrandSettings::lowerThirdProgressAt(double t) const {
    if (!lowerThirdEnabled || (lowerThirdName.empty() && lowerThirdTitle.empty())) return 0;
    // Only the flag counts: an enabled intro without text still delays the lower third.
    const double begin = lowerThirdStart + (introEnabled ? introDuration : 0);
    const double end = begin + lowerThirdDuration;
    if (t < begin || t > end) return 0;
    return std::min(smoothstep((t - begin) / kLowerThirdRamp), smoothstep((end - t) / kLowerThirdRamp));
}

Json JsonCodec<BrandSettings>::encode(const BrandSettings& v) {
    return JsonWriter()
        .set("color", v.color)
        .set("font", v.font)
        .set("useColorForCallouts", v.useColorForCallouts)
        .set("watermarkEnabled", v.watermarkEnabled)
        .set("watermarkPath", v.watermarkPath)
        .set("watermarkCorner", v.watermarkCorner)
        .set("watermarkSize", v.watermarkSize)
        .set("watermarkOpacity", v.watermarkOpacity)
        .set("introEnabled", v.introEnabled)
        .set("introTitle", v.introTitle)
        .set("introSubtitle", v.introSubtitle)
        .set("introDuration", v.introDuration)
        .set("outroEnabled", v.outroEnabled)
        .set("outroTitle", v.outroTitle)
        .set("outroSubtitle", v.outroSubtitle)
        .set("outroDuration", v.outroDuration)
        .set("lowerThirdEnabled", v.lowerThirdEnabled)
        .set("lowerThirdName", v.lowerThirdName)
        .set("lowerThirdTitle", v.lowerThirdTitle)
        .set("lowerThirdStart", v.lowerThirdStart)
        .set("lowerThirdDuration", v.lowerThirdDuration)
        .take();
}

BrandSettings JsonCodec<BrandSettings>::decode(const Json& j) {
    JsonReader r(j, "The brand settings");
    const BrandSettings d;
    BrandSettings v;
    v.color = r.value("color", d.color);
    v.font = r.value("font", d.font);
    v.useColorForCallouts = r.value("useColorForCallouts", d.useColorForCallouts);
    v.watermarkEnabled = r.value("watermarkEnabled", d.watermarkEnabled);
    v.watermarkPath = r.value("watermarkPath", d.watermarkPath);
    v.watermarkCorner = r.value("watermarkCorner", d.watermarkCorner);
    v.watermarkSize = r.value("watermarkSize", d.watermarkSize);
    v.watermarkOpacity = r.value("watermarkOpacity", d.watermarkOpacity);
    v.introEnabled = r.value("introEnabled", d.introEnabled);
    v.introTitle = r.value("introTitle", d.introTitle);
    v.introSubtitle = r.value("introSubtitle", d.introSubtitle);
    v.introDuration = r.value("introDuration", d.introDuration);
    v.outroEnabled = r.value("outroEnabled", d.outroEnabled);
    v.outroTitle = r.value("outroTitle", d.outroTitle);
    v.outroSubtitle = r.value("outroSubtitle", d.outroSubtitle);
    v.outroDuration = r.value("outroDuration", d.outroDuration);
    v.lowerThirdEnabled = r.value("lowerThirdEnabled", d.lowerThirdEnabled);
    v.lowerThirdName = r.value("lowerThirdName", d.lowerThirdName);
    v.lowerThirdTitle = r.value("lowerThirdTitle", d.lowerThirdTitle);
    v.lowerThirdStart = r.value("lowerThirdStart", d.lowerThirdStart);
    v.lowerThirdDuration = r.value("lowerThirdDuration", d.lowerThirdDuration);
    return v;
}

}  // namespace qm
