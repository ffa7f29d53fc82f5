#pragma once
// Look presets: named, saved looks, one JSON file each in $XDG_DATA_HOME/Quillmere/Presets,
// listed oldest first by the store.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/model/json_coding.hpp"
#include "core/model/look_settings.hpp"
#include "core/model/uuid.hpp"

namespace qm {

class AppSettings;

struct Preset {
    Uuid id;
    std::string name;
    Date createdAt;
    LookSettings look;

    friend bool operator==(const Preset&, const Preset&) = default;
};

// All four keys ("id", "name", "createdAt", "look") are required.
template <>
struct JsonCodec<Preset> {
    static Json encode(const Preset& v);
    static Preset decode(const Json& j);
};

class PresetStore {
public:
    // Loads `folder` at once. Deleting the default preset clears it in `settings`.
    PresetStore(std::filesystem::path folder, AppSettings& settings);
    PresetStore(const PresetStore&) = delete;
    PresetStore& operator=(const PresetStore&) = delete;


    const std::filesystem::path& folderURL() const { return folder_; }
    const std::vector<Preset>& presets() const { return presets_; }

    // Observers hear of every newly published list.
    int addObserver(std::function<void()> observer);
    void removeObserver(int token);

    // Reads the folder again: files ending exactly in ".json" that decode as presets, sorted
    // by creation date with ties in the folder's order. Unreadable files are left out.
    void load();
    // Writes "<ID>.json" atomically (replacing the preset of the same id), then reloads.
    void save(const Preset& preset);
    // The text of a preset's own file, as save() writes it (a preset file holds the same).
    static std::string fileText(const Preset& preset);
    // Removes "<ID>.json", forgets the preset as the default, reloads.
    void deletePreset(const Uuid& id);

    std::filesystem::path fileFor(const Uuid& id) const { return folder_ / (id.toString() + ".json"); }

private:
    std::filesystem::path folder_;
    AppSettings& settings_;
    std::vector<Preset> presets_;
    std::map<int, std::function<void()>> observers_;
    int nextObserver_ = 1;
};

}  // namespace qm
