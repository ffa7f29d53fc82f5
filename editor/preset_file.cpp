#include "editor/preset_file.hpp"

#include "core/package/file_io.hpp"
#include "editor/editor_services.hpp"

namespace qm {

Json JsonCodec<LookPreset>::encode(const LookPreset& preset) {
    return JsonWriter()
        .set("createdAt", preset.createdAt)
        .set("id", preset.id)
        .set("look", preset.look)
        .set("name", preset.name)
        .take();
}

LookPreset JsonCodec<LookPreset>::decode(const Json& json) {
    JsonReader reader(json, "Preset");
    LookPreset preset;
    preset.createdAt = reader.required<Date>("createdAt");
    preset.id = reader.required<Uuid>("id");
    preset.look = reader.required<LookSettings>("look");
    preset.name = reader.required<std::string>("name");
    return preset;
}

std::string presetFileText(const LookPreset& preset) {
    return encodeToText(preset);
}

LookPreset readPresetFile(const std::filesystem::path& path) {
    return decodeFromText<LookPreset>(readWholeFile(path));
}

void exportPreset(const LookPreset& preset, EditorDialogs& dialogs) {
    const auto url = dialogs.chooseSaveFile("Export Preset", {}, preset.name + ".qmpreset", {});
    if (!url) return;
    try {
        writeFileAtomically(*url, presetFileText(preset));
    } catch (const std::exception&) {
        // Dropped, as the user asked for nothing more than the file.
    }
}

std::optional<LookPreset> importPreset(PresetSink& store, EditorDialogs& dialogs) {
    const auto url =
        dialogs.chooseOpenFile("Import Preset", {{"Preset files", {"*.qmpreset", "*.json"}}, {"All files", {}}});
    if (!url) return std::nullopt;
    LookPreset preset;
    try {
        preset = readPresetFile(*url);
    } catch (const std::exception& e) {
        dialogs.showError(std::string("The preset couldn't be imported. ") + e.what());
        return std::nullopt;
    }
    preset.id = Uuid::random();
    store.save(preset);
    return preset;
}

}  // namespace qm
