#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "core/editing/initial_project.hpp"
#include "core/capture/project_finalizer.hpp"
#include "core/package/file_io.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/brand_kit_store.hpp"
#include "core/settings/settings_paths.hpp"
#include "core/settings/user_defaults.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

class ProjectFinalizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qm-finalizer-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        paths = {root / "config", root / "data", root / "Videos", root / "cache", root};
        defaults = std::make_unique<UserDefaults>(paths.settingsFile());
        settings = std::make_unique<AppSettings>(*defaults, paths);
        kits = std::make_unique<BrandKitStore>(paths.brandKitsFolder(), *defaults);
        package = ProjectPackage(root / "Take.qmproj");
        package.createDirectories();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    static RecordingManifest manifest() {
        RecordingManifest::Tracks tracks;
        tracks.screen = RecordingManifest::VideoTrack{"screen.mov", 30, {}, {}, 1280, 720};
        RecordingManifest::Source source;
        source.pointSize = {1280, 720};
        source.pixelSize = {1280, 720};
        return RecordingManifest(RecordingManifest::State::finished, 12.5, source, tracks, {});
    }

    fs::path root;
    SettingsPaths paths;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<BrandKitStore> kits;
    ProjectPackage package;
};

TEST_F(ProjectFinalizerTest, TheFirstProjectTakesTheDefaultBrandKitWhenOneIsSet) {
    const RecordingManifest m = manifest();
    finalizeRecording(package, m, "Take", *settings, nullptr, kits.get());
    const Project plain = package.loadProject();
    EXPECT_EQ(plain.name, "Take");
    const Project expected = makeInitialProject("Take", m, CursorLog::empty, settings->lookForNewRecording(nullptr), true, {});
    EXPECT_EQ(plain.brand, expected.brand);  // no kit: the brand a new project gets

    BrandSettings brand;
    brand.color = {1, 0, 0, 1};
    brand.font = BrandFont::serif;
    const BrandKit kit = kits->add("Acme", brand);
    defaults->set(BrandKitStore::defaultKey, kit.id.toString());
    finalizeRecording(package, m, "Take", *settings, nullptr, kits.get());
    EXPECT_EQ(package.loadProject().brand, brand);
}

// The default kit's logo is copied into the package, so deleting the kit later takes
// nothing from the projects made with it.
TEST_F(ProjectFinalizerTest, TheDefaultKitsLogoIsCopiedIntoThePackage) {
    const fs::path logo = root / "Logo.PNG";
    writeFileAtomically(logo, "logo bytes");
    BrandSettings brand;
    brand.watermarkEnabled = true;
    brand.watermarkPath = logo.string();
    const BrandKit kit = kits->add("Acme", brand);
    defaults->set(BrandKitStore::defaultKey, kit.id.toString());
    finalizeRecording(package, manifest(), "Take", *settings, nullptr, kits.get());
    kits->deleteKit(kit);
    ASSERT_FALSE(fs::exists(*kit.brand.watermarkPath)) << "the kit's own copy went with the kit";
    const Project project = package.loadProject();
    EXPECT_EQ(project.brand.watermarkPath, "brand-logo.png");
    EXPECT_EQ(readWholeFile(package.url / "brand-logo.png"), "logo bytes");
}

TEST_F(ProjectFinalizerTest, AProjectThatCannotBeSavedIsDroppedQuietly) {
    const ProjectPackage missing(root / "gone" / "nowhere.qmproj");
    EXPECT_NO_THROW(finalizeRecording(missing, manifest(), "X", *settings, nullptr, kits.get()));
    EXPECT_FALSE(fs::exists(missing.projectURL()));
}

}  // namespace
}  // namespace qm
