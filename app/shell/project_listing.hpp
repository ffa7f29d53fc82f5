#pragma once
// The projects a user can go back to: those opened lately, then every other package in the
// projects folder, newest first, each once, only packages that are still there.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm {

struct ListedProject {
    std::filesystem::path package;
    std::string name;  // the package's name without its extension
    std::filesystem::file_time_type modified{};
    std::optional<std::filesystem::path> thumbnail;  // the picture saved with the project, when there is one

    friend bool operator==(const ListedProject&, const ListedProject&) = default;
};

// `recent` newest first. Unreadable folders and entries are left out; never fails.
std::vector<ListedProject> listPreviousProjects(const std::vector<std::filesystem::path>& recent,
                                                const std::filesystem::path& projectsFolder);

}  // namespace qm
