#pragma once
// How the screen and the camera share the canvas. Used by layout segments and the camera
// settings' default layout.
#include "core/model/json_coding.hpp"

namespace qm {

enum class CameraLayout { overlay, fullscreen, split, screenOnly };

template <>
struct EnumStrings<CameraLayout> {
    static constexpr std::array<std::pair<CameraLayout, std::string_view>, 4> names{{
        {CameraLayout::overlay, "overlay"},
        {CameraLayout::fullscreen, "fullscreen"},
        {CameraLayout::split, "split"},
        {CameraLayout::screenOnly, "screenOnly"},
    }};
};

}  // namespace qm
