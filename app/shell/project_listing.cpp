#include "app/shell/project_listing.hpp"

#include <algorithm>
#include <system_error>

#include "core/package/project_package.hpp"

namespace qm {

namespace {

namespace fs = std::filesystem;

std::optional<ListedProject> listed(const fs::path& package) {
    std::error_code error;
    if (!fs::is_directory(package, error) || package.extension() != "." + std::string(ProjectPackage::fileExtension))
        return std::nullopt;
    ListedProject project;
    project.package = package;
    project.name = package.stem().string();
    // A save writes the project file; a take that was never opened has only its recording.
    for (const fs::path& part : {ProjectPackage(package).projectURL(), package}) {
        const auto time = fs::last_write_time(part, error);
        if (!error) {
            project.modified = time;
            break;
        }
    }
    const fs::path thumbnail = ProjectPackage(package).thumbnailURL();
    if (fs::is_regular_file(thumbnail, error)) project.thumbnail = thumbnail;
    return project;
}

fs::path sameFile(const fs::path& path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

}  // namespace

std::vector<ListedProject> listPreviousProjects(const std::vector<fs::path>& recent, const fs::path& projectsFolder) {
    std::vector<ListedProject> projects;
    std::vector<fs::path> seen;
    const auto add = [&](const fs::path& package) {
        const fs::path key = sameFile(package);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) return false;
        auto project = listed(package);
        if (!project) return false;
        seen.push_back(key);
        projects.push_back(std::move(*project));
        return true;
    };
    for (const fs::path& package : recent) add(package);
    const std::size_t firstOther = projects.size();
    std::error_code error;
    for (fs::directory_iterator it(projectsFolder, error), end; !error && it != end; it.increment(error)) add(it->path());
    std::stable_sort(projects.begin() + static_cast<std::ptrdiff_t>(firstOther), projects.end(),
                     [](const ListedProject& a, const ListedProject& b) {
                         if (a.modified != b.modified) return a.modified > b.modified;
                         return a.name < b.name;
                     });
    return projects;
}

}  // namespace qm
