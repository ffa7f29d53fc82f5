#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/legacy_migration.hpp"
#include "core/settings/user_defaults.hpp"
#include "settings_fixture.hpp"

namespace qm {
namespace {

class LegacyMigrationTest : public test::SettingsFolders {
protected:
    std::filesystem::path oldProjects() { return paths.videosFolder / "Ferrowick"; }
    std::filesystem::path newProjects() { return paths.videosFolder / "Quillmere Projects"; }
    std::filesystem::path oldData() { return paths.dataHome / "Ferrowick"; }
    std::filesystem::path newData() { return paths.dataHome / "Quillmere"; }
    std::string stored(UserDefaults& d, const char* key) { return d.text(key).value_or("<missing>"); }
};

TEST_F(LegacyMigrationTest, TheOldFoldersMoveAndPathsIntoThemAreRewritten) {
    writeText(oldProjects() / "Take 1.qmproj" / "project.json", "{}");
    writeText(oldData() / "Presets" / "A.json", "{}");
    writeText(oldData() / "Brand Kits" / "K.json", R"({"watermarkPath": "/old/Ferrowick/logo.png"})");
    {
        UserDefaults d(paths.settingsFile());
        d.set("projectsFolder", oldProjects().string());
        d.set("activeRecordingPath", (oldProjects() / "Take 2.qmproj").string());
    }
    UserDefaults d(paths.settingsFile());
    migrateLegacyFolders(d, paths);
    EXPECT_FALSE(std::filesystem::exists(oldProjects()));
    EXPECT_TRUE(std::filesystem::exists(newProjects() / "Take 1.qmproj" / "project.json"));
    EXPECT_FALSE(std::filesystem::exists(oldData()));
    EXPECT_TRUE(std::filesystem::exists(newData() / "Presets" / "A.json"));
    // Paths inside moved files are not touched.
    EXPECT_EQ(readText(newData() / "Brand Kits" / "K.json"), R"({"watermarkPath": "/old/Ferrowick/logo.png"})");
    EXPECT_EQ(stored(d, "projectsFolder"), newProjects().string());
    EXPECT_EQ(stored(d, "activeRecordingPath"), (newProjects() / "Take 2.qmproj").string());
    // Written to the file, so the settings store created next reads the new paths.
    UserDefaults reread(paths.settingsFile());
    EXPECT_EQ(stored(reread, "projectsFolder"), newProjects().string());

    // A second launch changes nothing.
    const std::string before = readText(paths.settingsFile());
    migrateLegacyFolders(reread, paths);
    EXPECT_EQ(readText(paths.settingsFile()), before);
}

TEST_F(LegacyMigrationTest, ExistingNewFoldersAreNeverMergedButPathsStillMove) {
    writeText(oldProjects() / "old.txt", "old");
    writeText(newProjects() / "new.txt", "new");
    UserDefaults d(paths.settingsFile());
    d.set("projectsFolder", oldProjects().string());
    migrateLegacyFolders(d, paths);
    EXPECT_TRUE(std::filesystem::exists(oldProjects() / "old.txt"));
    EXPECT_FALSE(std::filesystem::exists(newProjects() / "old.txt"));
    EXPECT_EQ(stored(d, "projectsFolder"), newProjects().string());
}

TEST_F(LegacyMigrationTest, OnlyPathsInsideTheOldFolderAreRewritten) {
    const std::string old = oldProjects().string();
    const std::vector<std::pair<std::string, std::string>> rows = {
        {old, newProjects().string()},
        {old + "/", newProjects().string() + "/"},
        {old + "/a/b.qmproj", newProjects().string() + "/a/b.qmproj"},
        {old + " Archive", old + " Archive"},  // a sibling whose name begins with the old name
        {old + "2/x", old + "2/x"},
        {"/elsewhere/Ferrowick", "/elsewhere/Ferrowick"},
        {"relative/" + old, "relative/" + old},
    };
    for (const auto& [before, after] : rows) {
        SCOPED_TRACE(before);
        UserDefaults d(paths.settingsFile());
        d.set("projectsFolder", before);
        d.set("activeRecordingPath", before);
        migrateLegacyFolders(d, paths);
        EXPECT_EQ(stored(d, "projectsFolder"), after);
        EXPECT_EQ(stored(d, "activeRecordingPath"), after);
    }
    UserDefaults d(paths.settingsFile());
    d.remove("projectsFolder");
    d.remove("activeRecordingPath");
    migrateLegacyFolders(d, paths);
    EXPECT_FALSE(d.contains("projectsFolder"));
    EXPECT_FALSE(d.contains("activeRecordingPath"));
}

}  // namespace
}  // namespace qm
