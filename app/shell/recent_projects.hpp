#pragma once
// The projects opened lately, newest first, for the "Open Recent" menu: at most ten, each
// once, kept in one small JSON file that is replaced whole on every change.
#include <filesystem>
#include <string>
#include <vector>

namespace qm {

class RecentProjects {
public:
    static constexpr std::size_t limit = 10;

    // Reads `file`; a missing or unreadable file is an empty list.
    explicit RecentProjects(std::filesystem::path file);

    // $XDG_STATE_HOME/quillmere/recent-projects.json; the file of earlier versions
    // ($XDG_DATA_HOME/Quillmere/recent-projects.json) is moved there first.
    static std::filesystem::path defaultFile();

    const std::vector<std::filesystem::path>& projects() const { return projects_; }
    // Puts a package first (moving it up when it was listed) and writes the file.
    void note(const std::filesystem::path& package);
    // Empties the list and writes the file.
    void clear();
    // The listed packages that still exist, newest first.
    std::vector<std::filesystem::path> existing() const;

private:
    void write() const;

    std::filesystem::path file_;
    std::vector<std::filesystem::path> projects_;
};

}  // namespace qm
