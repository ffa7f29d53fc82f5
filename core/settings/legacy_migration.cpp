#include "core/settings/legacy_migration.hpp"

#include <string>
#include <system_error>

#include "core/model/log.hpp"
#include "core/settings/user_defaults.hpp"

namespace qm {
namespace {

constexpr std::string_view kLegacyName = "Ferrowick";

bool somethingAt(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

void moveIfAlone(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!somethingAt(from) || somethingAt(to)) return;
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec)
        logWarning("settings", "Cannot move \"" + from.string() + "\" to \"" + to.string() + "\": " + ec.message());
    else
        logMessage(LogLevel::info, "settings", "Moved \"" + from.string() + "\" to \"" + to.string() + "\".");
}

}  // namespace

void migrateLegacyFolders(UserDefaults& defaults, const SettingsPaths& paths) {
    const auto oldProjects = paths.videosFolder / kLegacyName;
    const auto newProjects = paths.defaultProjectsFolder();
    moveIfAlone(oldProjects, newProjects);
    moveIfAlone(paths.dataHome / kLegacyName, paths.applicationData());

    const std::string oldPrefix = oldProjects.string();
    const std::string newPrefix = newProjects.string();
    for (const char* key : {"projectsFolder", "activeRecordingPath"}) {
        const auto value = defaults.text(key);
        if (!value) continue;
        if (*value == oldPrefix || value->rfind(oldPrefix + "/", 0) == 0)
            defaults.set(key, newPrefix + value->substr(oldPrefix.size()));
    }
}


}  // namespace qm
