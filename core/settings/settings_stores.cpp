#include "core/settings/settings_stores.hpp"

#include "core/settings/legacy_migration.hpp"

namespace qm {
namespace {

// The defaults once the old folders have moved, so everything read after sees the new ones.
UserDefaults& migrated(UserDefaults& defaults, const SettingsPaths& paths) {
    migrateLegacyFolders(defaults, paths);
    return defaults;
}

}  // namespace

SettingsStores::SettingsStores(const SettingsPaths& paths)
    : paths(paths),
      defaults(paths.settingsFile()),
      settings(migrated(defaults, paths), paths),
      presets(paths.presetsFolder(), settings),
      brandKits(paths.brandKitsFolder(), defaults) {}

}  // namespace qm
