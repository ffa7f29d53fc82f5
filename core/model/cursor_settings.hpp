#pragma once
// How the recorded pointer is drawn in the finished video: visibility, size, kind, idle
// hiding, tilt, loop and stop at the end, path clean-up, click marks and click sound.
#include <optional>
#include <string>

#include "core/model/closed_range.hpp"
#include "core/model/geometry.hpp"
#include "core/model/json_coding.hpp"

namespace qm {

// `system` draws the pointer image; `touch` draws a touch marker at the pointer position.
enum class CursorType { system, touch };

// The mark drawn at each click; anything but `none` also squashes the cursor at each press.
enum class ClickEffect { none, circle, ripple };

template <>
struct EnumStrings<CursorType> {
    static constexpr std::array<std::pair<CursorType, std::string_view>, 2> names{{
        {CursorType::system, "system"},
        {CursorType::touch, "touch"},
    }};
};

template <>
struct EnumStrings<ClickEffect> {
    static constexpr std::array<std::pair<ClickEffect, std::string_view>, 3> names{{
        {ClickEffect::none, "none"},
        {ClickEffect::circle, "circle"},
        {ClickEffect::ripple, "ripple"},
    }};
};

struct CursorSettings {
    bool hidden = false;
    double size = 1.5;
    CursorType type = CursorType::system;
    bool alwaysDefaultSystemCursor = false;
    bool hideWhenIdle = false;
    double idleDelay = 1.5;
    bool loopPosition = false;
    bool rotateWhileMoving = false;
    bool stopAtEnd = false;
    bool removeShakes = false;
    bool optimizeTypes = true;
    ClickEffect clickEffect = ClickEffect::ripple;
    RGBA clickEffectColor{1, 1, 1, 0.9};
    double clickEffectSize = 1.0;
    // One of the click sounds "soft", "tap", "mechanical"; absent means no click sound.
    std::optional<std::string> clickSoundID;
    double clickSoundVolume = 0.5;

    // Ranges that project normalization keeps these fields in.
    static constexpr ClosedRange sizeRange{0.5, 5};
    static constexpr ClosedRange idleDelayRange{0.5, 5};

    friend bool operator==(const CursorSettings&, const CursorSettings&) = default;
};

template <>
struct JsonCodec<CursorSettings> {
    static Json encode(const CursorSettings& v);
    // Every key by the shared rule; fails only when the value is not an object.
    static CursorSettings decode(const Json& j);
};

}  // namespace qm
