#include "core/settings/preset_store.hpp"

#include <algorithm>
#include <system_error>

#include "core/model/log.hpp"
#include "core/package/file_io.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/stored_folder.hpp"

namespace qm {
namespace {
constexpr std::string_view kLogCategory = "presets";
}

Json JsonCodec<Preset>::encode(const Preset& v) {
    return JsonWriter().set("id", v.id).set("name", v.name).set("createdAt", v.createdAt).set("look", v.look).take();
}

Preset JsonCodec<Preset>::decode(const Json& j) {
    JsonReader r(j, "A preset");
    Preset p;
    p.id = r.required<Uuid>("id");
    p.name = r.required<std::string>("name");
    p.createdAt = r.required<Date>("createdAt");
    p.look = r.required<LookSettings>("look");
    return p;
}

PresetStore::PresetStore(std::filesystem::path folder, AppSettings& settings)
    : folder_(std::move(folder)), settings_(settings) {
    load();
}

int PresetStore::addObserver(std::function<void()> observer) {
    const int token = nextObserver_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

void PresetStore::removeObserver(int token) { observers_.erase(token); }

void PresetStore::load() {
    std::vector<Preset> list;
    for (const auto& file : storedJsonFiles(folder_)) {
        try {
            list.push_back(decodeFromText<Preset>(readWholeFile(file)));
        } catch (const std::exception& e) {
            logMessage(LogLevel::info, kLogCategory, "Skipping \"" + file.string() + "\": " + e.what());
        }
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const Preset& a, const Preset& b) { return a.createdAt < b.createdAt; });
    presets_ = std::move(list);
    const auto observers = observers_;
    for (const auto& [token, observer] : observers) observer();
}

std::string PresetStore::fileText(const Preset& preset) { return encodeToText(preset) + "\n"; }

void PresetStore::save(const Preset& preset) {
    std::string text;
    try {
        text = fileText(preset);
    } catch (const std::exception& e) {
        logError(kLogCategory, std::string("Cannot save the preset: ") + e.what());
    }
    if (!text.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        writeStoredFile(fileFor(preset.id), text, kLogCategory);
    }
    load();
}

void PresetStore::deletePreset(const Uuid& id) {
    std::error_code ec;
    std::filesystem::remove(fileFor(id), ec);
    if (settings_.defaultPresetID() && *settings_.defaultPresetID() == id.toString())
        settings_.setDefaultPresetID(std::nullopt);
    load();
}

LookSettings AppSettings::lookForNewRecording(const PresetStore* presets) const {
    if (defaultPresetID_ && presets) {
        for (const auto& preset : presets->presets())
            if (preset.id.toString() == *defaultPresetID_) return preset.look;
    }
    return lastOrDefaultLook();
}

}  // namespace qm
