// Files a project names inside its package are stored relative to it; older absolute paths
// keep working, and rendering sees absolute paths only.
#include <gtest/gtest.h>

#include "core/package/asset_paths.hpp"

using namespace qm;
namespace fs = std::filesystem;

TEST(AssetPaths, NamesInsideThePackageAreStoredRelativeOthersAbsolute) {
    const fs::path package = "/home/u/Videos/Demo.qmproj";
    struct Case {
        fs::path file;
        std::string stored;
    };
    for (const Case& c : std::vector<Case>{
             {package / "derived" / "background-1F3A9C07.png", "derived/background-1F3A9C07.png"},
             {package / "brand-logo.png", "brand-logo.png"},
             {"/home/u/Pictures/logo.png", "/home/u/Pictures/logo.png"},
             {"/home/u/Videos/Demo.qmproj-old/x.png", "/home/u/Videos/Demo.qmproj-old/x.png"},  // a sibling, not inside
             {package / ".." / "outside.png", "/home/u/Videos/outside.png"},
         })
        EXPECT_EQ(storedAssetName(c.file, package), c.stored) << c.file;
}

TEST(AssetPaths, StoredNamesResolveAgainstThePackageAndOldAbsolutePathsStay) {
    const fs::path package = "/p/Demo.qmproj";
    EXPECT_EQ(resolveAssetPath("derived/music-0A1B2C3D.m4a", package), package / "derived/music-0A1B2C3D.m4a");
    EXPECT_EQ(resolveAssetPath("/old/place/song.mp3", package), fs::path("/old/place/song.mp3"));
    EXPECT_EQ(resolveAssetPath("brand-logo.png", std::nullopt), fs::path("brand-logo.png"));

    Project project;
    project.look.background.imagePath = "derived/background-1F3A9C07.png";
    project.audio.musicPath = "/old/song.mp3";
    project.brand.watermarkPath = "brand-logo.png";
    const Project resolved = withPackagePaths(project, package);
    EXPECT_EQ(resolved.look.background.imagePath, (package / "derived/background-1F3A9C07.png").string());
    EXPECT_EQ(resolved.audio.musicPath, "/old/song.mp3");
    EXPECT_EQ(resolved.brand.watermarkPath, (package / "brand-logo.png").string());
    // Nothing else changes, and an absent path stays absent.
    Project plain;
    EXPECT_EQ(withPackagePaths(plain, package), plain);
}
