#pragma once
// How much work a compositor spends per frame: `quality` enables motion blur and the
// recording's resampling filters; `performance` draws with neither.
#include "core/model/json_coding.hpp"

namespace qm {

enum class RenderQuality { quality, performance };

template <>
struct EnumStrings<RenderQuality> {
    static constexpr std::array<std::pair<RenderQuality, std::string_view>, 2> names{{
        {RenderQuality::quality, "quality"},
        {RenderQuality::performance, "performance"},
    }};
};

}  // namespace qm
