// The program's own list of previous projects: which packages it lists and in what order,
// and what its Open and Show in Files do with the chosen one.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/shell/project_listing.hpp"
#include "app/shell/projects_window.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

struct ProjectsFolder {
    fs::path root = fs::temp_directory_path() / ("qm-projects-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::path folder = root / "Quillmere Projects";
    ProjectsFolder() { fs::create_directories(folder); }
    ~ProjectsFolder() { fs::remove_all(root); }

    // A package saved `minutesAgo` minutes ago, with a thumbnail when asked.
    fs::path package(const fs::path& where, const std::string& name, int minutesAgo, bool thumbnail = false) {
        const fs::path path = where / (name + ".qmproj");
        fs::create_directories(path / "recording");
        std::ofstream(path / "project.json") << "{}";
        fs::last_write_time(path / "project.json", fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
        if (thumbnail) {
            QImage picture(64, 36, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            picture.save(QString::fromStdString((path / "thumbnail.jpg").string()));
        }
        return path;
    }
};

std::vector<std::string> names(const std::vector<ListedProject>& projects) {
    std::vector<std::string> out;
    for (const ListedProject& project : projects) out.push_back(project.name);
    return out;
}

TEST(PreviousProjects, RecentOnesFirstThenTheFolderNewestFirstEachOnce) {
    ProjectsFolder f;
    const fs::path old = f.package(f.folder, "Old Tour", 600);
    const fs::path fresh = f.package(f.folder, "Fresh Take", 5, true);
    f.package(f.folder, "Middle", 60);
    const fs::path elsewhere = f.package(f.root, "Kept Elsewhere", 3000);
    fs::create_directories(f.folder / "Not a project");
    std::ofstream(f.folder / "notes.qmproj") << "a file, not a package";
    const std::vector<fs::path> recent{elsewhere, old, f.root / "Deleted.qmproj"};

    const auto projects = listPreviousProjects(recent, f.folder);
    EXPECT_EQ(names(projects), (std::vector<std::string>{"Kept Elsewhere", "Old Tour", "Fresh Take", "Middle"}));
    ASSERT_EQ(projects.size(), 4u);
    EXPECT_EQ(projects[2].package, fresh);
    EXPECT_TRUE(projects[2].thumbnail.has_value());
    EXPECT_FALSE(projects[3].thumbnail.has_value());
    EXPECT_TRUE(listPreviousProjects({}, f.root / "missing").empty()) << "no folder: nothing listed, nothing thrown";
}

TEST(PreviousProjects, OpenAndShowInFilesActOnTheChosenProject) {
    ProjectsFolder f;
    f.package(f.folder, "First", 1, true);
    f.package(f.folder, "Second", 10);
    ProjectsWindow window;
    std::vector<fs::path> opened, shown;
    window.onOpen = [&](const fs::path& package) { opened.push_back(package); };
    window.onShowInFiles = [&](const fs::path& package) { shown.push_back(package); };
    window.setProjects(listPreviousProjects({}, f.folder));
    window.show();
    ASSERT_EQ(window.list()->count(), 2);
    EXPECT_EQ(window.list()->currentRow(), 0) << "the newest is chosen";
    EXPECT_FALSE(window.list()->item(0)->icon().isNull());
    window.list()->setCurrentRow(1);
    window.findChild<QPushButton*>("showInFiles")->click();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].stem(), "Second");
    EXPECT_TRUE(window.isVisible()) << "Show in Files keeps the list";
    window.openButton()->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].stem(), "Second");
    EXPECT_FALSE(window.isVisible()) << "Open closes the list";

    // Nothing to choose: the list says so, and its buttons do nothing.
    window.setProjects({});
    window.show();
    EXPECT_FALSE(window.openButton()->isEnabled());
    EXPECT_FALSE(window.list()->isVisible());
    window.close();
}

}  // namespace
}  // namespace qm
