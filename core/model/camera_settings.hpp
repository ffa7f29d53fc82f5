#pragma once
// Whether and how the recorded camera picture is shown: bubble corner or point, size,
// shape and roundness, shrinking while zoomed, the default layout and the picture's
// treatment (mirror, cut-out, colour look, sharpening, face framing, silence hiding).
#include <string_view>

#include "core/model/camera_layout.hpp"
#include "core/model/closed_range.hpp"
#include "core/model/geometry.hpp"
#include "core/model/json_coding.hpp"

namespace qm {

// Where the bubble rests; also the corner of the brand watermark.
enum class CameraCorner { topLeft, topRight, bottomLeft, bottomRight, custom };

// The bubble's proportions: square, 4:3, or the camera picture's own.
enum class CameraShape { square, fourThree, source };

// Colour treatment of the camera picture.
enum class CameraLook { none, warm, cool, vivid, mono, cinematic };

template <>
struct EnumStrings<CameraCorner> {
    static constexpr std::array<std::pair<CameraCorner, std::string_view>, 5> names{{
        {CameraCorner::topLeft, "topLeft"},
        {CameraCorner::topRight, "topRight"},
        {CameraCorner::bottomLeft, "bottomLeft"},
        {CameraCorner::bottomRight, "bottomRight"},
        {CameraCorner::custom, "custom"},
    }};
};

template <>
struct EnumStrings<CameraShape> {
    static constexpr std::array<std::pair<CameraShape, std::string_view>, 3> names{{
        {CameraShape::square, "square"},
        {CameraShape::fourThree, "fourThree"},
        {CameraShape::source, "source"},
    }};
};

template <>
struct EnumStrings<CameraLook> {
    static constexpr std::array<std::pair<CameraLook, std::string_view>, 6> names{{
        {CameraLook::none, "none"},
        {CameraLook::warm, "warm"},
        {CameraLook::cool, "cool"},
        {CameraLook::vivid, "vivid"},
        {CameraLook::mono, "mono"},
        {CameraLook::cinematic, "cinematic"},
    }};
};

// Display title of a layout: "Camera overlay", "Fullscreen camera", "Split screen", "Screen only".
// A layout's and a look's identifier is its stored string (toString).
std::string_view title(CameraLayout layout);

struct CameraSettings {
    bool hidden = false;
    CameraCorner position = CameraCorner::bottomRight;
    // For `custom`: the bubble's centre in fractions of the canvas (y downward).
    Point2 customPosition{0.85, 0.8};
    // Shorter side of the bubble as a fraction of the canvas's shorter side.
    double size = 0.22;
    // Corner radius as a fraction of half the bubble's shorter side.
    double roundness = 1.0;
    CameraShape shape = CameraShape::square;
    bool mirror = true;
    bool shrinkDuringZoom = true;
    double zoomSizeFactor = 0.65;
    CameraLayout defaultLayout = CameraLayout::overlay;
    bool cutout = false;
    bool hideDuringSilence = false;
    bool faceTracking = false;
    CameraLook look = CameraLook::none;
    double lookStrength = 1.0;
    double sharpen = 0;

    // Ranges that project normalization keeps these fields in.
    static constexpr ClosedRange sizeRange{0.08, 0.5};
    static constexpr ClosedRange roundnessRange{0, 1};
    static constexpr ClosedRange zoomSizeFactorRange{0.3, 1};
    // The camera's share of a split canvas where the default layout applies.
    static constexpr double defaultSplitCameraFraction = 0.35;

    friend bool operator==(const CameraSettings&, const CameraSettings&) = default;
};

template <>
struct JsonCodec<CameraSettings> {
    static Json encode(const CameraSettings& v);
    // Every key by the shared rule; fails only when the value is not an object.
    static CameraSettings decode(const Json& j);
};

}  // namespace qm
