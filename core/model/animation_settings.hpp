#pragma once
// Motion blur and the two motion styles that choose the springs of the motion engine.
#include "core/model/closed_range.hpp"
#include "core/model/json_coding.hpp"

namespace qm {

// How the cursor follows its path; `none` means no cursor spring at all.
enum class CursorAnimationStyle { smooth, medium, rapid, none };

// How the view moves between zooms and pans.
enum class ScreenAnimationStyle { focused, smooth };

template <>
struct EnumStrings<CursorAnimationStyle> {
    static constexpr std::array<std::pair<CursorAnimationStyle, std::string_view>, 4> names{{
        {CursorAnimationStyle::smooth, "smooth"},
        {CursorAnimationStyle::medium, "medium"},
        {CursorAnimationStyle::rapid, "rapid"},
        {CursorAnimationStyle::none, "none"},
    }};
};

template <>
struct EnumStrings<ScreenAnimationStyle> {
    static constexpr std::array<std::pair<ScreenAnimationStyle, std::string_view>, 2> names{{
        {ScreenAnimationStyle::focused, "focused"},
        {ScreenAnimationStyle::smooth, "smooth"},
    }};
};

struct AnimationSettings {
    bool motionBlurEnabled = true;
    double motionBlurStrength = 0.5;
    double blurCursor = 1.0;
    double blurZoom = 1.0;
    double blurPan = 1.0;
    CursorAnimationStyle cursorStyle = CursorAnimationStyle::smooth;
    ScreenAnimationStyle screenStyle = ScreenAnimationStyle::focused;

    // Range that project normalization keeps the blur strength in.
    static constexpr ClosedRange motionBlurStrengthRange{0, 1};

    friend bool operator==(const AnimationSettings&, const AnimationSettings&) = default;
};

template <>
struct JsonCodec<AnimationSettings> {
    static Json encode(const AnimationSettings& v);
    // Every key by the shared rule; fails only when the value is not an object.
    static AnimationSettings decode(const Json& j);
};

}  // namespace qm
