#pragma once
// The stores of the user's settings over one set of folders: the settings file, the
// preferences read from it, the look presets and the brand kits. The program builds one set
// when it starts and hands its parts to whatever needs them; tools and tests build their own.
#include "core/settings/app_settings.hpp"
#include "core/settings/brand_kit_store.hpp"
#include "core/settings/preset_store.hpp"
#include "core/settings/settings_paths.hpp"
#include "core/settings/user_defaults.hpp"

namespace qm {

struct SettingsStores {
    // Reads the settings file, moves the folders of older installations to their current
    // names (before the presets and brand kits are read from them), then reads the rest.
    explicit SettingsStores(const SettingsPaths& paths);
    SettingsStores(const SettingsStores&) = delete;
    SettingsStores& operator=(const SettingsStores&) = delete;

    const SettingsPaths paths;
    UserDefaults defaults;
    AppSettings settings;
    PresetStore presets;
    BrandKitStore brandKits;
};

}  // namespace qm
