#pragma once
// Saved looks written to and read from single ".qmpreset" files. A preset file has exactly
// the form of the preset store's own one-file-per-preset JSON: the preset encoded by the
// shared encoder, with the keys "createdAt", "id", "look" and "name", all four required
// when reading.
#include <filesystem>
#include <string>

#include "core/model/json_coding.hpp"
#include "core/model/look_settings.hpp"
#include "core/model/uuid.hpp"
#include "core/settings/preset_store.hpp"

namespace qm {

class EditorDialogs;

// Where imported presets go: the preset store.
class PresetSink {
public:
    virtual ~PresetSink() = default;
    virtual void save(const Preset& preset) = 0;
};

// The bytes of a preset file.
std::string presetFileText(const Preset& preset);
// Reads a preset file; throws FileError or DecodeError.
Preset readPresetFile(const std::filesystem::path& path);

// Asks where to write the preset (proposing its name plus ".qmpreset") and writes it
// atomically. A cancelled question changes nothing; a failed write is shown as an error.
void exportPreset(const Preset& preset, EditorDialogs& dialogs);
// Asks for a preset file and hands it to the store under a new identifier, keeping its
// name, date and look. An unreadable or malformed file is shown as an error and stores
// nothing. Returns the stored preset.
std::optional<Preset> importPreset(PresetSink& store, EditorDialogs& dialogs);

}  // namespace qm
