#pragma once
// The settings of a test program, over the folders of its private home: one set of stores
// for the whole program, as the application has, for tests that need the real ones.
#include "capture/take_settings.hpp"
#include "core/settings/settings_stores.hpp"

namespace qm::test {

inline SettingsStores& settingsStores() {
    static SettingsStores stores(SettingsPaths::fromEnvironment());
    return stores;
}

inline TakeSettings takeSettings() {
    SettingsStores& stores = settingsStores();
    return TakeSettings::over(stores.settings, &stores.presets, &stores.brandKits);
}

}  // namespace qm::test
