#include "core/model/project_file.hpp"

namespace qm {

Json JsonCodec<Project>::encode(const Project& p) {
    return JsonWriter()
        .set("formatVersion", p.formatVersion)
        .set("name", p.name)
        .set("sourceDuration", p.sourceDuration)
        .set("clips", p.clips)
        .set("zooms", p.zooms)
        .set("layouts", p.layouts)
        .set("masks", p.masks)
        .set("look", p.look)
        .set("audio", p.audio)
        .set("captions", p.captions)
        .set("transcript", p.transcript)
        .set("keystrokes", p.keystrokes)
        .set("hiddenFlags", p.hiddenFlags)
        .set("exportDefaults", p.exportDefaults)
        .set("callouts", p.callouts)
        .set("brand", p.brand)
        .set("chapters", p.chapters)
        .set("publishing", p.publishing)
        .set("isKept", p.isKept)
        .take();
}

Project JsonCodec<Project>::decode(const Json& json) {
    JsonReader r(json, "The project");
    // Keys are taken in field order, so a file lacking both required keys names the first.
    const auto formatVersion = r.value<std::int64_t>("formatVersion", 1);
    auto name = r.value<std::string>("name", "Untitled");
    const auto sourceDuration = r.required<double>("sourceDuration");
    Project p(std::move(name), sourceDuration);
    p.formatVersion = formatVersion;
    p.clips = r.required<std::vector<Clip>>("clips");
    p.zooms = r.value<std::vector<ZoomSegment>>("zooms", {});
    p.layouts = r.value<std::vector<LayoutSegment>>("layouts", {});
    p.masks = r.value<std::vector<MaskSegment>>("masks", {});
    p.look = r.value("look", LookSettings{});
    p.audio = r.value("audio", AudioSettings{});
    p.captions = r.value("captions", CaptionSettings{});
    p.transcript = r.value<std::optional<Transcript>>("transcript", std::nullopt);
    p.keystrokes = r.value("keystrokes", KeystrokeSettings{});
    p.hiddenFlags = r.value<std::vector<double>>("hiddenFlags", {});
    p.exportDefaults = r.value("exportDefaults", ExportSettings{});
    p.callouts = r.value<std::vector<CalloutSegment>>("callouts", {});
    p.brand = r.value("brand", BrandSettings{});
    p.chapters = r.value<std::vector<Chapter>>("chapters", {});
    p.publishing = r.value("publishing", PublishingInfo{});
    p.isKept = r.value("isKept", false);
    return p;
}

ProjectReading readProject(const Json& json) {
    DecodeReport report;
    Project project = [&] {
        DecodeReportScope scope(report);
        return decodeJson<Project>(json);
    }();
    return {std::move(project), std::move(report)};
}

ProjectReading readProjectText(std::string_view text) { return readProject(parseJsonText(text)); }

std::string writeProjectText(const Project& project) { return encodeToText(project); }

}  // namespace qm
