#include "app/shell/recent_projects.hpp"

#include <algorithm>

#include "core/model/json_coding.hpp"
#include "core/package/file_io.hpp"
#include "core/settings/settings_paths.hpp"

namespace qm {

RecentProjects::RecentProjects(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code missing;
    if (!std::filesystem::exists(file_, missing)) return;
    try {
        const Json stored = Json::parse(readWholeFile(file_, 1 << 20));
        for (const Json& entry : stored.at("projects"))
            if (entry.is_string() && projects_.size() < limit) projects_.emplace_back(entry.get<std::string>());
    } catch (const std::exception&) {
        projects_.clear();
    }
}

std::filesystem::path RecentProjects::defaultFile() {
    const SettingsPaths paths = SettingsPaths::fromEnvironment();
    const std::filesystem::path file = paths.stateFolder() / "recent-projects.json";
    // Earlier versions kept the list with the application's data: it moves over once.
    const std::filesystem::path earlier = paths.applicationData() / "recent-projects.json";
    std::error_code error;
    if (!std::filesystem::exists(file, error) && std::filesystem::exists(earlier, error)) {
        std::filesystem::create_directories(file.parent_path(), error);
        if (!error) std::filesystem::rename(earlier, file, error);
        if (error) return earlier;
    }
    return file;
}

void RecentProjects::note(const std::filesystem::path& package) {
    const std::filesystem::path path = package.lexically_normal();
    projects_.erase(std::remove(projects_.begin(), projects_.end(), path), projects_.end());
    projects_.insert(projects_.begin(), path);
    if (projects_.size() > limit) projects_.resize(limit);
    write();
}

void RecentProjects::clear() {
    projects_.clear();
    write();
}

std::vector<std::filesystem::path> RecentProjects::existing() const {
    std::vector<std::filesystem::path> found;
    for (const auto& path : projects_) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) found.push_back(path);
    }
    return found;
}

void RecentProjects::write() const {
    Json list = Json::array();
    for (const auto& path : projects_) list.push_back(path.string());
    try {
        std::filesystem::create_directories(file_.parent_path());
        writeFileAtomically(file_, Json{{"projects", list}}.dump(2) + "\n");
    } catch (const std::exception&) {
        // The menu keeps working from memory; the list is only not remembered.
    }
}

}  // namespace qm
