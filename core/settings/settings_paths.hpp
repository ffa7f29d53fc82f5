#pragma once
// Where the settings file, the application data and the projects live, following the XDG
// base-directory and user-directory conventions.
#include <filesystem>
#include <string>

namespace qm {

struct SettingsPaths {
    std::filesystem::path configHome;    // $XDG_CONFIG_HOME, default ~/.config
    std::filesystem::path dataHome;      // $XDG_DATA_HOME, default ~/.local/share
    std::filesystem::path videosFolder;  // the user's videos folder, default ~/Videos
    std::filesystem::path cacheHome;     // $XDG_CACHE_HOME, default ~/.cache
    std::filesystem::path stateHome;     // $XDG_STATE_HOME, default ~/.local/state
    std::filesystem::path home;          // the user's home folder

    // Reads the environment: XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME and XDG_VIDEOS_DIR
    // (or the XDG_VIDEOS_DIR line of $XDG_CONFIG_HOME/user-dirs.dirs). Relative values are
    // ignored, as the conventions require; HOME falls back to the password database.
    static SettingsPaths fromEnvironment();

    // $XDG_CONFIG_HOME/quillmere/settings.json
    std::filesystem::path settingsFile() const { return configHome / "quillmere" / "settings.json"; }
    // $XDG_DATA_HOME/Quillmere: presets and brand kits.
    std::filesystem::path applicationData() const { return dataHome / "Quillmere"; }
    std::filesystem::path presetsFolder() const { return applicationData() / "Presets"; }
    std::filesystem::path brandKitsFolder() const { return applicationData() / "Brand Kits"; }
    // Where new recordings go unless the user chose another folder.
    std::filesystem::path defaultProjectsFolder() const { return videosFolder / "Quillmere Projects"; }
    // $XDG_CACHE_HOME/quillmere: the sample project and other things that can be made again.
    std::filesystem::path cacheFolder() const { return cacheHome / "quillmere"; }
    // $XDG_STATE_HOME/quillmere: what the program remembers between runs that is neither a
    // setting nor a document (the recent projects).
    std::filesystem::path stateFolder() const { return stateHome / "quillmere"; }

    // Where the save dialog for a movie, a GIF or a guide of the project at `package` starts:
    // beside the project, unless the project is kept in the cache (the sample project is),
    // which nobody browses and cleaners empty; then the videos folder, or the home folder
    // while there is no videos folder.
    std::filesystem::path exportFolderFor(const std::filesystem::path& package) const;
};

// The user's home folder: $HOME, else the password database's entry, else "/".
std::filesystem::path homeFolder();

}  // namespace qm
