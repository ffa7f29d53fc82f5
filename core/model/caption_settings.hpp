#pragma once
// Burned-in captions and the options of speech transcription. Nothing here is clamped.
#include <cstdint>
#include <optional>
#include <string>

#include "core/model/json_coding.hpp"

namespace qm {

// How a caption line is drawn.
enum class CaptionStyle { pill, plain, highlight };

// Where the captions sit; `automatic` is stored as "auto".
enum class OverlayPosition { automatic, top, bottom };

template <>
struct EnumStrings<CaptionStyle> {
    static constexpr std::array<std::pair<CaptionStyle, std::string_view>, 3> names{{
        {CaptionStyle::pill, "pill"},
        {CaptionStyle::plain, "plain"},
        {CaptionStyle::highlight, "highlight"},
    }};
};

template <>
struct EnumStrings<OverlayPosition> {
    static constexpr std::array<std::pair<OverlayPosition, std::string_view>, 3> names{{
        {OverlayPosition::automatic, "auto"},
        {OverlayPosition::top, "top"},
        {OverlayPosition::bottom, "bottom"},
    }};
};

struct CaptionSettings {
    bool enabled = false;
    double size = 1.0;
    CaptionStyle style = CaptionStyle::pill;
    OverlayPosition position = OverlayPosition::automatic;
    std::int64_t maxWordsPerLine = 8;
    // Transcription language; absent when none was chosen.
    std::optional<std::string> languageCode;
    // Names and terms that help speech recognition.
    std::string hints;

    friend bool operator==(const CaptionSettings&, const CaptionSettings&) = default;
};

template <>
struct JsonCodec<CaptionSettings> {
    static Json encode(const CaptionSettings& v);
    // Every key by the shared rule; fails only when the value is not an object.
    static CaptionSettings decode(const Json& j);
};

}  // namespace qm
