#include "core/model/export_settings.hpp"

namespace qm {

std::string_view title(ExportResolution resolution) {
    switch (resolution) {
        case ExportResolution::p720: return "720p";
        case ExportResolution::p1080: return "1080p";
        case ExportResolution::p1440: return "1440p";
        case ExportResolution::p2160: return "4K";
        case ExportResolution::source: return "Source";
    }
    return {};
}

std::string_view title(ExportQuality quality) {
    switch (quality) {
        case ExportQuality::low: return "Low";
        case ExportQuality::medium: return "Medium";
        case ExportQuality::high: return "High";
        case ExportQuality::maximum: return "Maximum";
    }
    return {};
}

std::string_view title(ExportCodec codec) {
    switch (codec) {
        case ExportCodec::h264: return "H.264";
        case ExportCodec::hevc: return "HEVC";
    }
    return {};
}

std::optional<std::int64_t> shortSide(ExportResolution resolution) {
    switch (resolution) {
        case ExportResolution::p720: return 720;
        case ExportResolution::p1080: return 1080;
        case ExportResolution::p1440: return 1440;
        case ExportResolution::p2160: return 2160;
        case ExportResolution::source: return std::nullopt;
    }
    return std::nullopt;
}

ExportResolution largestPresetWithin(Size2 recordingPixels) {
    const double smaller = recordingPixels.shortSide();
    ExportResolution best = ExportResolution::source;
    for (const auto& [resolution, name] : EnumStrings<ExportResolution>::names)
        if (const auto side = shortSide(resolution); side && static_cast<double>(*side) <= smaller) best = resolution;
    return best;
}

double bitsPerPixelPerFrame(ExportQuality quality, ExportCodec codec) {
    const bool hevc = codec == ExportCodec::hevc;
    switch (quality) {
        case ExportQuality::low: return hevc ? 0.025 : 0.04;
        case ExportQuality::medium: return hevc ? 0.045 : 0.07;
        case ExportQuality::high: return hevc ? 0.07 : 0.11;
        case ExportQuality::maximum: return hevc ? 0.12 : 0.18;
    }
    return hevc ? 0.07 : 0.11;
}

Json JsonCodec<ExportSettings>::encode(const ExportSettings& v) {
    return JsonWriter()
        .set("format", v.format)
        .set("resolution", v.resolution)
        .set("fps", v.fps)
        .set("quality", v.quality)
        .set("codec", v.codec)
        .set("gifLongSide", v.gifLongSide)
        .set("gifFPS", v.gifFPS)
        .set("includeAudio", v.includeAudio)
        .set("embedChapters", v.embedChapters)
        .set("destination", v.destination)
        .take();
}

ExportSettings JsonCodec<ExportSettings>::decode(const Json& j) {
    JsonReader r(j, "The export settings");
    const ExportSettings d;
    ExportSettings v;
    v.format = r.value("format", d.format);
    v.resolution = r.value("resolution", d.resolution);
    v.fps = r.value("fps", d.fps);
    v.quality = r.value("quality", d.quality);
    v.codec = r.value("codec", d.codec);
    v.gifLongSide = r.value("gifLongSide", d.gifLongSide);
    v.gifFPS = r.value("gifFPS", d.gifFPS);
    v.includeAudio = r.value("includeAudio", d.includeAudio);
    v.embedChapters = r.value("embedChapters", d.embedChapters);
    v.destination = r.value("destination", d.destination);
    return v;
}

}  // namespace qm
