#pragma once
// The editor's view of the user's preferences: the program's settings store, so a look saved in
// one window is the look of the next recording, and consent once given stays given.
#include "editor/editor_services.hpp"
#include "core/settings/ai_consent.hpp"

namespace qm {

class AppSettings;
class BrandKitStore;
class PresetStore;

class AppEditorSettings : public EditorSettings {
public:
    // The chapters consent's key in the settings file.
    static constexpr const char* chaptersConsentKey = ai_consent::chaptersKey;

    // `presets` gives the default preset's look, `brandKits` the default brand kit (none of
    // either when null).
    AppEditorSettings(AppSettings& settings, const PresetStore* presets, const BrandKitStore* brandKits);

    LookSettings lookForNewRecording() const override;
    bool createZooms() const override;
    std::optional<BrandSettings> defaultBrand() const override;
    void saveLastLook(const LookSettings& look) override;
    bool aiChaptersConsent() const override;
    void setAiChaptersConsent(bool agreed) override;
    std::filesystem::path projectsFolderPath() const override;
    std::filesystem::path musicFolder() const override;

private:
    AppSettings& settings_;
    const PresetStore* presets_;
    const BrandKitStore* brandKits_;
};

// "Save as Brand Kit" writes into the shared brand-kit store.
class StoreBrandKitSink : public BrandKitSink {
public:
    explicit StoreBrandKitSink(BrandKitStore& store) : store_(store) {}
    void add(const std::string& name, const BrandSettings& brand) override;

private:
    BrandKitStore& store_;
};

}  // namespace qm
