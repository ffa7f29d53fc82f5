#include "app/editor/app_editor_settings.hpp"

#include "editor/audio_derivation.hpp"

#include "core/settings/app_settings.hpp"
#include "core/settings/brand_kit_store.hpp"
#include "core/settings/user_defaults.hpp"

namespace qm {

AppEditorSettings::AppEditorSettings(AppSettings& settings, const PresetStore* presets, const BrandKitStore* brandKits)
    : settings_(settings), presets_(presets), brandKits_(brandKits) {}

LookSettings AppEditorSettings::lookForNewRecording() const { return settings_.lookForNewRecording(presets_); }

bool AppEditorSettings::createZooms() const { return settings_.createZooms(); }

std::optional<BrandSettings> AppEditorSettings::defaultBrand() const {
    if (!brandKits_) return std::nullopt;
    const auto kit = brandKits_->defaultKit();
    return kit ? std::optional<BrandSettings>(kit->brand) : std::nullopt;
}

void AppEditorSettings::saveLastLook(const LookSettings& look) { settings_.saveLastLook(look); }

bool AppEditorSettings::aiChaptersConsent() const { return settings_.defaults().boolean(chaptersConsentKey); }

void AppEditorSettings::setAiChaptersConsent(bool agreed) { settings_.defaults().set(chaptersConsentKey, Json(agreed)); }

std::filesystem::path AppEditorSettings::projectsFolderPath() const { return settings_.projectsFolderPath(); }

std::filesystem::path AppEditorSettings::musicFolder() const { return builtinMusicFolder(); }

void StoreBrandKitSink::add(const std::string& name, const BrandSettings& brand) { store_.add(name, brand); }

}  // namespace qm
