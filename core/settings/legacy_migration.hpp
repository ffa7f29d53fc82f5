#pragma once
// Moves the folders of older installations to their current names and rewrites the stored
// paths that point into the old projects folder. Runs on every launch, before the settings
// store is created; once the old folders are gone it only re-checks the two stored paths.
#include "core/settings/settings_paths.hpp"

namespace qm {

class UserDefaults;

// <videos>/Ferrowick becomes <videos>/Quillmere Projects and $XDG_DATA_HOME/Ferrowick becomes
// $XDG_DATA_HOME/Quillmere, each only when the new one does not exist (never merged); then
// "projectsFolder" and "activeRecordingPath" inside the old projects folder are rewritten.
// Never fails: file-system errors leave the folders as they were.
void migrateLegacyFolders(UserDefaults& defaults, const SettingsPaths& paths);

}  // namespace qm
