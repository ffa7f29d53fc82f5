#pragma once
// The whole visual look of a project: canvas shape, the shown part of the recording, what
// fills the canvas behind it, the frame's margin, corners, inset border and shadow, the
// starting level of new zooms, and the nested cursor, animation and camera groups.
// The same value is stored as a look preset and as the last-used look.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/animation_settings.hpp"
#include "core/model/camera_settings.hpp"
#include "core/model/closed_range.hpp"
#include "core/model/cursor_settings.hpp"
#include "core/model/geometry.hpp"
#include "core/model/json_coding.hpp"

namespace qm {

// The shape of the output canvas. `automatic` (stored "auto") takes the crop's shape.
enum class AspectMode { automatic, wide, vertical, square, classic, tall };

template <>
struct EnumStrings<AspectMode> {
    static constexpr std::array<std::pair<AspectMode, std::string_view>, 6> names{{
        {AspectMode::automatic, "auto"},
        {AspectMode::wide, "wide"},
        {AspectMode::vertical, "vertical"},
        {AspectMode::square, "square"},
        {AspectMode::classic, "classic"},
        {AspectMode::tall, "tall"},
    }};
};

// Canvas width divided by height; absent for `automatic`.
std::optional<double> ratio(AspectMode mode);
// "Auto", "Wide 16:9", "Vertical 9:16", "Square 1:1", "Classic 4:3", "Tall 3:4".
// The mode's identifier is its stored string (toString).
std::string_view title(AspectMode mode);

// Which of the background's sources fills the canvas.
enum class BackgroundKind { wallpaper, gradient, color, image };

template <>
struct EnumStrings<BackgroundKind> {
    static constexpr std::array<std::pair<BackgroundKind, std::string_view>, 4> names{{
        {BackgroundKind::wallpaper, "wallpaper"},
        {BackgroundKind::gradient, "gradient"},
        {BackgroundKind::color, "color"},
        {BackgroundKind::image, "image"},
    }};
};

// A linear gradient; drawn opaque, the colours' opacity is ignored. No default of its own.
struct GradientSpec {
    RGBA start;
    RGBA end;
    double angle = 0;  // degrees

    friend bool operator==(const GradientSpec&, const GradientSpec&) = default;
};

struct BackgroundSettings {
    using Kind = BackgroundKind;

    // All four sources stay stored whatever `kind` is, so switching back restores a choice.
    Kind kind = Kind::wallpaper;
    // "builtin:<name>" of a generated wallpaper, or "system:<path>" of a desktop picture.
    std::string wallpaperID = "builtin:aurora";
    GradientSpec gradient{{0.36, 0.25, 0.98, 1}, {0.95, 0.35, 0.62, 1}, 135};
    RGBA color{0.09, 0.09, 0.11, 1};
    std::optional<std::string> imagePath;
    // Blur radius is blur × 0.05 × the output's longer side; sharp at or below 0.001.
    double blur = 0;

    friend bool operator==(const BackgroundSettings&, const BackgroundSettings&) = default;
};

struct ShadowSettings {
    bool enabled = true;
    double angle = 90;         // degrees
    double distance = 0.012;   // fraction of the output's shorter side
    double softness = 0.035;   // fraction of the output's shorter side
    double opacity = 0.45;

    // Ranges that project normalization keeps these fields in.
    static constexpr ClosedRange distanceRange{0, 0.1};
    static constexpr ClosedRange softnessRange{0, 0.15};
    static constexpr ClosedRange opacityRange{0, 1};

    friend bool operator==(const ShadowSettings&, const ShadowSettings&) = default;
};

struct LookSettings {
    AspectMode aspect = AspectMode::automatic;
    // With a fixed aspect that differs from the crop's, zoom until the canvas is covered.
    bool alwaysZoomed = false;
    // The shown part of the recorded picture, in fractions of its width and height.
    Rect2 crop = Rect2::unit;
    BackgroundSettings background;
    // Fractions of the canvas's shorter side.
    double padding = 0.08;
    double cornerRadius = 0.018;
    double inset = 0;
    RGBA insetColor = RGBA::white;
    ShadowSettings shadow;
    CursorSettings cursor;
    AnimationSettings animation;
    CameraSettings camera;
    // Level of a zoom the user adds, and the base level of planned zooms. Never clamped.
    double defaultZoomLevel = 2.0;

    // Ranges that project normalization keeps these fields in.
    static constexpr ClosedRange paddingRange{0, 0.4};
    static constexpr ClosedRange cornerRadiusRange{0, 0.12};
    static constexpr ClosedRange insetRange{0, 0.08};
    // The crop's origin stays in this range and each of its sides is at least cropMinSide.
    static constexpr ClosedRange cropOriginRange{0, 0.95};
    static constexpr double cropMinSide = 0.05;

    friend bool operator==(const LookSettings&, const LookSettings&) = default;
};

template <>
struct JsonCodec<GradientSpec> {
    static Json encode(const GradientSpec& v);
    // Strict: "start", "end" and "angle" are all required.
    static GradientSpec decode(const Json& j);
};

// The three readers below take every key by the shared rule and fail only when the value
// is not an object.
template <>
struct JsonCodec<BackgroundSettings> {
    static Json encode(const BackgroundSettings& v);
    static BackgroundSettings decode(const Json& j);
};

template <>
struct JsonCodec<ShadowSettings> {
    static Json encode(const ShadowSettings& v);
    static ShadowSettings decode(const Json& j);
};

template <>
struct JsonCodec<LookSettings> {
    static Json encode(const LookSettings& v);
    static LookSettings decode(const Json& j);
};

}  // namespace qm

template <>
struct std::hash<qm::GradientSpec> {
    std::size_t operator()(const qm::GradientSpec& g) const noexcept {
        std::size_t h = 0;
        for (double v : {g.start.r, g.start.g, g.start.b, g.start.a, g.end.r, g.end.g, g.end.b, g.end.a, g.angle})
            h = qm::detail::hashCombine(h, v);
        return h;
    }
};
