#pragma once
// What an export produces: container, size, frame rate, quality and codec of a video,
// size and frame rate of a GIF, sound and chapters, and the target the settings came
// from. Nothing is clamped here; the export engine turns these into a canvas and a bit rate.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/model/destination.hpp"
#include "core/model/geometry.hpp"
#include "core/model/json_coding.hpp"

namespace qm {

enum class ExportFormat { mp4, gif };
enum class ExportResolution { p720, p1080, p1440, p2160, source };
enum class ExportQuality { low, medium, high, maximum };
enum class ExportCodec { h264, hevc };

template <>
struct EnumStrings<ExportFormat> {
    static constexpr std::array<std::pair<ExportFormat, std::string_view>, 2> names{{
        {ExportFormat::mp4, "mp4"},
        {ExportFormat::gif, "gif"},
    }};
};

template <>
struct EnumStrings<ExportResolution> {
    static constexpr std::array<std::pair<ExportResolution, std::string_view>, 5> names{{
        {ExportResolution::p720, "p720"},
        {ExportResolution::p1080, "p1080"},
        {ExportResolution::p1440, "p1440"},
        {ExportResolution::p2160, "p2160"},
        {ExportResolution::source, "source"},
    }};
};

template <>
struct EnumStrings<ExportQuality> {
    static constexpr std::array<std::pair<ExportQuality, std::string_view>, 4> names{{
        {ExportQuality::low, "low"},
        {ExportQuality::medium, "medium"},
        {ExportQuality::high, "high"},
        {ExportQuality::maximum, "maximum"},
    }};
};

template <>
struct EnumStrings<ExportCodec> {
    static constexpr std::array<std::pair<ExportCodec, std::string_view>, 2> names{{
        {ExportCodec::h264, "h264"},
        {ExportCodec::hevc, "hevc"},
    }};
};

// "720p", "1080p", "1440p", "4K", "Source".
std::string_view title(ExportResolution resolution);
// "Low", "Medium", "High", "Maximum".
std::string_view title(ExportQuality quality);
// "H.264", "HEVC".
std::string_view title(ExportCodec codec);

// Pixels of the output's shorter side; absent for `source`, which keeps the recording's size.
std::optional<std::int64_t> shortSide(ExportResolution resolution);

// The size a new project exports at: the largest preset whose shorter side is no longer than the
// recording's shorter side, or `source` when even the smallest preset would enlarge it.
ExportResolution largestPresetWithin(Size2 recordingPixels);

// The video bit budget per pixel and per frame.
double bitsPerPixelPerFrame(ExportQuality quality, ExportCodec codec);

struct ExportSettings {
    ExportFormat format = ExportFormat::mp4;
    ExportResolution resolution = ExportResolution::p1080;
    std::int64_t fps = 60;
    ExportQuality quality = ExportQuality::high;
    ExportCodec codec = ExportCodec::h264;
    std::int64_t gifLongSide = 480;
    std::int64_t gifFPS = 15;
    bool includeAudio = true;
    bool embedChapters = true;
    Destination destination = Destination::custom;

    friend bool operator==(const ExportSettings&, const ExportSettings&) = default;
};

template <>
struct JsonCodec<ExportSettings> {
    static Json encode(const ExportSettings& v);
    // Every key by the shared rule; fails only when the value is not an object.
    static ExportSettings decode(const Json& j);
};

}  // namespace qm
