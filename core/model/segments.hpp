#pragma once
// The items of the zoom, layout and mask tracks. All times are source seconds, so segments
// stay attached to what happens on screen when clips are cut, trimmed or sped up.
// Constructors store what they are given; Project::normalize enforces the ranges.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/camera_layout.hpp"
#include "core/model/closed_range.hpp"
#include "core/model/geometry.hpp"
#include "core/model/json_coding.hpp"
#include "core/model/timed_segment.hpp"
#include "core/model/uuid.hpp"

namespace qm {

// ---- Zoom ----------------------------------------------------------------------------------

// `automatic` is stored as "auto": the zoom aims at the first click inside it and then
// follows the cursor; `manual` holds the segment's focus point.
enum class ZoomMode { automatic, manual };
enum class ZoomStyle { classic, lens };
// Who made the zoom: planned from clicks, from an AI plan, or added by the user.
enum class ZoomOrigin { clicks, ai, manual };

struct ZoomSegment {
    using Mode = ZoomMode;
    using Style = ZoomStyle;
    using Origin = ZoomOrigin;

    static constexpr ClosedRange levelRange{1.1, 6};
    static constexpr ClosedRange lensSizeRange{0.06, 0.45};
    static constexpr double defaultLensSize = 0.17;
    // The shortest zoom, in output seconds, that editing creates or resizes to.
    static constexpr double minOutputDuration = 0.3;

    Uuid id = Uuid::random();
    double start = 0;
    double end = 0;
    Mode mode = Mode::automatic;
    Style style = Style::classic;
    Origin origin = Origin::clicks;
    std::optional<std::string> note{};
    double level = 2;
    Point2 focus = Point2::center;
    bool instant = false;
    double lensSize = defaultLensSize;
    bool isEnabled = true;
    std::int64_t clickCount = 0;
    bool isUserEdited = false;
    // Frame of the clicked interface element the zoom frames, in picture fractions.
    std::optional<Rect2> elementRect{};

    TimeRange range() const { return {start, end}; }
    friend bool operator==(const ZoomSegment&, const ZoomSegment&) = default;
};

// ---- Layout --------------------------------------------------------------------------------

struct LayoutSegment {
    Uuid id = Uuid::random();
    double start = 0;
    double end = 0;
    CameraLayout layout = CameraLayout::overlay;
    // In the split layout, the camera's share of the canvas width (height on tall canvases).
    double splitCameraFraction = 0;

    TimeRange range() const { return {start, end}; }
    friend bool operator==(const LayoutSegment&, const LayoutSegment&) = default;
};

// ---- Mask ----------------------------------------------------------------------------------

struct MaskKeyframe {
    double t = 0;  // source seconds
    Rect2 rect;    // picture fractions
    friend bool operator==(const MaskKeyframe&, const MaskKeyframe&) = default;
};

// A moving area: keyframes ordered by time, linearly interpolated between them.
struct MaskRegion {
    std::vector<MaskKeyframe> keyframes;
    std::optional<std::string> label;

    MaskRegion() = default;
    // Sorts the keyframes by time; equal times keep their given order.
    MaskRegion(std::vector<MaskKeyframe> keyframes, std::optional<std::string> label = std::nullopt);

    // The rectangle at a source time (held before the first and after the last keyframe);
    // absent without keyframes.
    std::optional<Rect2> rectAt(double t) const;

    friend bool operator==(const MaskRegion&, const MaskRegion&) = default;
};

enum class MaskKind { blur, solid, highlight };

struct MaskSegment {
    using Kind = MaskKind;

    // The most rectangles one mask yields at a time.
    static constexpr std::size_t maxRects = 8;

    Uuid id = Uuid::random();
    double start = 0;
    double end = 0;
    Kind kind = Kind::blur;
    Rect2 rect{0.35, 0.35, 0.3, 0.15};
    double cornerRadius = 0.15;
    double opacity = 0.65;
    double blurRadius = 0.02;
    bool isEnabled = true;
    // When not empty, the regions replace `rect`.
    std::vector<MaskRegion> regions{};
    // Made by automatic redaction, which replaces such masks when it runs again.
    bool isAutoRedaction = false;

    TimeRange range() const { return {start, end}; }
    bool isMoving() const { return !regions.empty(); }
    // The rectangles covered at a source time: `rect` without regions, else one per region
    // that has keyframes, at most maxRects.
    std::vector<Rect2> rectsAt(double t) const;

    friend bool operator==(const MaskSegment&, const MaskSegment&) = default;
};

static_assert(TimedSegment<ZoomSegment> && TimedSegment<LayoutSegment> && TimedSegment<MaskSegment>);

// ---- Stored strings and JSON ---------------------------------------------------------------

template <>
struct EnumStrings<ZoomMode> {
    static constexpr std::array<std::pair<ZoomMode, std::string_view>, 2> names{{
        {ZoomMode::automatic, "auto"},
        {ZoomMode::manual, "manual"},
    }};
};
template <>
struct EnumStrings<ZoomStyle> {
    static constexpr std::array<std::pair<ZoomStyle, std::string_view>, 2> names{{
        {ZoomStyle::classic, "classic"},
        {ZoomStyle::lens, "lens"},
    }};
};
template <>
struct EnumStrings<ZoomOrigin> {
    static constexpr std::array<std::pair<ZoomOrigin, std::string_view>, 3> names{{
        {ZoomOrigin::clicks, "clicks"},
        {ZoomOrigin::ai, "ai"},
        {ZoomOrigin::manual, "manual"},
    }};
};
template <>
struct EnumStrings<MaskKind> {
    static constexpr std::array<std::pair<MaskKind, std::string_view>, 3> names{{
        {MaskKind::blur, "blur"},
        {MaskKind::solid, "solid"},
        {MaskKind::highlight, "highlight"},
    }};
};

// Zoom and mask segments: "start" and "end" required, every other key by the lenient rule.
template <>
struct JsonCodec<ZoomSegment> {
    static Json encode(const ZoomSegment& zoom);
    static ZoomSegment decode(const Json& json);
};
template <>
struct JsonCodec<MaskSegment> {
    static Json encode(const MaskSegment& mask);
    static MaskSegment decode(const Json& json);
};
// Layout segments, keyframes and a region's keyframes: every key required.
template <>
struct JsonCodec<LayoutSegment> {
    static Json encode(const LayoutSegment& layout);
    static LayoutSegment decode(const Json& json);
};
template <>
struct JsonCodec<MaskKeyframe> {
    static Json encode(const MaskKeyframe& keyframe);
    static MaskKeyframe decode(const Json& json);
};
template <>
struct JsonCodec<MaskRegion> {
    static Json encode(const MaskRegion& region);
    static MaskRegion decode(const Json& json);
};

}  // namespace qm
