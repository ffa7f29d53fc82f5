#include "core/settings/settings_paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "core/package/file_io.hpp"

namespace qm {
namespace {

std::optional<std::filesystem::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

// The videos folder named in user-dirs.dirs: XDG_VIDEOS_DIR="$HOME/Videos" or an absolute path.
std::optional<std::filesystem::path> videosFromUserDirs(const std::filesystem::path& configHome,
                                                        const std::filesystem::path& home) {
    std::ifstream in(configHome / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string prefix = "XDG_VIDEOS_DIR=\"";
        if (line.rfind(prefix, 0) != 0) continue;
        const auto end = line.find('"', prefix.size());
        if (end == std::string::npos) return std::nullopt;
        std::string value = line.substr(prefix.size(), end - prefix.size());
        if (value.rfind("$HOME", 0) == 0) {
            std::string rest = value.substr(5);
            if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
            // A videos folder equal to the home folder means "not set" by the convention.
            if (rest.empty()) return std::nullopt;
            return home / rest;
        }
        if (!value.empty() && value[0] == '/') return std::filesystem::path(value);
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::filesystem::path homeFolder() {
    if (auto home = absoluteVariable("HOME")) return *home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

SettingsPaths SettingsPaths::fromEnvironment() {
    const auto home = homeFolder();
    SettingsPaths paths;
    paths.configHome = absoluteVariable("XDG_CONFIG_HOME").value_or(home / ".config");
    paths.dataHome = absoluteVariable("XDG_DATA_HOME").value_or(home / ".local" / "share");
    paths.cacheHome = absoluteVariable("XDG_CACHE_HOME").value_or(home / ".cache");
    paths.stateHome = absoluteVariable("XDG_STATE_HOME").value_or(home / ".local" / "state");
    paths.home = home;
    if (auto videos = absoluteVariable("XDG_VIDEOS_DIR"))
        paths.videosFolder = *videos;
    else
        paths.videosFolder = videosFromUserDirs(paths.configHome, home).value_or(home / "Videos");
    return paths;
}

std::filesystem::path SettingsPaths::exportFolderFor(const std::filesystem::path& package) const {
    namespace fs = std::filesystem;
    const fs::path folder = withoutTrailingSeparator(package.lexically_normal()).parent_path();
    if (cacheHome.empty() || !liesWithin(folder, cacheHome.lexically_normal())) return folder;
    std::error_code error;
    if (!videosFolder.empty() && fs::is_directory(videosFolder, error)) return videosFolder;
    return home.empty() ? videosFolder : home;
}

}  // namespace qm
