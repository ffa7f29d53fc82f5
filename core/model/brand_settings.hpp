#pragma once
// A project's brand: colour and font, a watermark in a corner, intro and outro cards and a
// lower third, with the timing curves the renderer evaluates at a frame's output time.
// The same value is the content of a saved brand kit.
#include <optional>
#include <string>
#include <string_view>

#include "core/model/camera_settings.hpp"
#include "core/model/closed_range.hpp"
#include "core/model/geometry.hpp"
#include "core/model/json_coding.hpp"

namespace qm {

// Typeface family of the cards and the lower third.
enum class BrandFont { system, rounded, serif, mono };

template <>
struct EnumStrings<BrandFont> {
    static constexpr std::array<std::pair<BrandFont, std::string_view>, 4> names{{
        {BrandFont::system, "system"},
        {BrandFont::rounded, "rounded"},
        {BrandFont::serif, "serif"},
        {BrandFont::mono, "mono"},
    }};
};

// "System", "Rounded", "Serif", "Mono".
std::string_view title(BrandFont font);

struct BrandSettings {
    RGBA color{0.24, 0.86, 0.59, 1.0};
    BrandFont font = BrandFont::rounded;
    bool useColorForCallouts = true;
    bool watermarkEnabled = false;
    std::optional<std::string> watermarkPath;
    CameraCorner watermarkCorner = CameraCorner::bottomLeft;
    double watermarkSize = 0.07;
    double watermarkOpacity = 0.85;
    bool introEnabled = false;
    std::string introTitle;
    std::string introSubtitle;
    double introDuration = 2.5;  // seconds from output time 0
    bool outroEnabled = false;
    std::string outroTitle = "Thanks for watching";
    std::string outroSubtitle;
    double outroDuration = 2.5;  // seconds before the end of the output
    bool lowerThirdEnabled = false;
    std::string lowerThirdName;
    std::string lowerThirdTitle;
    double lowerThirdStart = 0.6;  // delay after the intro (or after 0 without one); not clamped
    double lowerThirdDuration = 4.0;

    // Ranges that project normalization keeps these fields in.
    static constexpr ClosedRange watermarkSizeRange{0.03, 0.25};
    static constexpr ClosedRange watermarkOpacityRange{0.1, 1};
    static constexpr ClosedRange introDurationRange{1, 8};
    static constexpr ClosedRange outroDurationRange{1, 8};
    static constexpr ClosedRange lowerThirdDurationRange{1.5, 15};

    // Opacity of the intro card at output time t: 1 until 0.5 s before its end, then a
    // smooth fade to 0. 0 when the intro is off or has no text.
    double introAlphaAt(double t) const;
    // Opacity of the outro card at output time t of an output `duration` seconds long: a
    // smooth fade-in over 0.5 s from `outroDuration` before the end, then 1. 0 when off or empty.
    double outroAlphaAt(double t, double duration) const;
    // Visibility of the lower third at output time t: rises over 0.35 s, holds 1, falls over
    // the last 0.35 s. Starts `lowerThirdStart` after the intro when the intro is enabled.
    double lowerThirdProgressAt(double t) const;

    friend bool operator==(const BrandSettings&, const BrandSettings&) = default;
};

template <>
struct JsonCodec<BrandSettings> {
    static Json encode(const BrandSettings& v);
    // Every key by the shared rule; fails only when the value is not an object.
    static BrandSettings decode(const Json& j);
};

}  // namespace qm
