#include "editor/preset_file.hpp"

#include "core/model/text_cleaning.hpp"
#include "core/package/file_io.hpp"
#include "core/package/output_target.hpp"
#include "editor/editor_services.hpp"

namespace qm {

std::string presetFileText(const Preset& preset) {
    return PresetStore::fileText(preset);
}

Preset readPresetFile(const std::filesystem::path& path) {
    return decodeFromText<Preset>(readWholeFile(path));
}

void exportPreset(const Preset& preset, EditorDialogs& dialogs) {
    const auto url = dialogs.chooseSaveFile("Export Preset", {}, preset.name + ".qmpreset", {});
    if (!url) return;
    try {
        checkOutputTarget(*url, {});
        writeOutputFile(*url, presetFileText(preset));
    } catch (const FileError& e) {
        dialogs.showError(std::string("The preset couldn't be exported. ") + e.what());
    }
}

std::optional<Preset> importPreset(PresetSink& store, EditorDialogs& dialogs) {
    const auto url =
        dialogs.chooseOpenFile("Import Preset", {{"Preset files", {"*.qmpreset", "*.json"}}, {"All files", {}}});
    if (!url) return std::nullopt;
    Preset preset;
    try {
        preset = readPresetFile(*url);
    } catch (const std::exception& e) {
        dialogs.showError("The preset couldn't be imported. " + asSentence(e.what()));
        return std::nullopt;
    }
    preset.id = Uuid::random();
    store.save(preset);
    return preset;
}

}  // namespace qm
