#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/settings/brand_kit_store.hpp"
#include "core/settings/user_defaults.hpp"
#include "settings_fixture.hpp"

namespace qm {
namespace {

class BrandKitStoreTest : public test::SettingsFolders {
protected:
    void SetUp() override {
        SettingsFolders::SetUp();
        defaults = std::make_unique<UserDefaults>(paths.settingsFile());
        store = std::make_unique<BrandKitStore>(paths.brandKitsFolder(), *defaults);
    }
    std::vector<std::string> folderNames() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(paths.brandKitsFolder()))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    BrandSettings withLogo(const std::filesystem::path& logo) {
        BrandSettings brand;
        brand.watermarkEnabled = true;
        brand.watermarkPath = logo.string();
        return brand;
    }

    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<BrandKitStore> store;
};

TEST_F(BrandKitStoreTest, AddingCopiesTheLogoInAndDeletingRemovesBoth) {
    const auto logo = root / "elsewhere" / "logo.png";
    writeText(logo, "PNG bytes");
    const BrandKit kit = store->add("Acme", withLogo(logo));
    const std::string idText = kit.id.toString();
    const auto copy = paths.brandKitsFolder() / (idText + "-logo.png");
    EXPECT_EQ(kit.brand.watermarkPath, copy.string());
    EXPECT_EQ(readText(copy), "PNG bytes");
    EXPECT_EQ(readText(logo), "PNG bytes");
    EXPECT_EQ(folderNames(), (std::vector<std::string>{idText + "-logo.png", idText + ".json"}));
    ASSERT_EQ(store->kits().size(), 1u);
    EXPECT_EQ(store->kits()[0], kit);

    store->deleteKit(kit);
    EXPECT_TRUE(folderNames().empty());
    EXPECT_TRUE(store->kits().empty());
    EXPECT_TRUE(std::filesystem::exists(logo));
}

TEST_F(BrandKitStoreTest, ALogoThatIsMissingOrOutsideStaysWhereItIs) {
    const BrandKit missing = store->add("Missing", withLogo(root / "nowhere.png"));
    EXPECT_EQ(missing.brand.watermarkPath, (root / "nowhere.png").string());
    const BrandKit none = store->add("None", BrandSettings{});
    std::vector<std::string> expected{none.id.toString() + ".json", missing.id.toString() + ".json"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderNames(), expected);  // the two kit files and nothing else

    // A kit whose logo lies outside the folder (as an edited file might say) keeps the logo.
    const auto outside = root / "outside.png";
    writeText(outside, "keep me");
    BrandKit edited = missing;
    edited.brand.watermarkPath = outside.string();
    store->deleteKit(edited);
    EXPECT_TRUE(std::filesystem::exists(outside));
}

TEST_F(BrandKitStoreTest, ALogoThatCannotBeCopiedWholeIsNotCopiedAtAll) {
    const auto logo = root / "big.png";
    writeText(logo, std::string(256 * 1024, 'p'));
    BrandKit kit;
    {
        test::FileSizeLimit limit(16 * 1024);  // room for the kit's file, not for the logo
        kit = store->add("Big", withLogo(logo));
    }
    EXPECT_EQ(kit.brand.watermarkPath, logo.string());
    EXPECT_EQ(folderNames(), std::vector<std::string>{kit.id.toString() + ".json"});
    ASSERT_EQ(store->kits().size(), 1u);
    EXPECT_EQ(store->kits()[0], kit);
}

// Removing a logo only ever removes a file inside the kit folder, however the path is spelled.
TEST_F(BrandKitStoreTest, LogoPathsThatLeaveTheFolderAreNeverRemoved) {
    const auto folder = paths.brandKitsFolder();
    const auto victim = root / "victim.png";
    writeText(victim, "precious");
    std::filesystem::create_directory_symlink(root, folder / "link");
    std::filesystem::create_symlink(victim, folder / "logo-link.png");
    writeText(root / "Brand Kits2" / "x.png", "sibling");
    const std::vector<std::filesystem::path> sneaky = {
        folder / ".." / "victim.png",
        folder / "link" / "victim.png",
        folder / "logo-link.png",
        folder.string() + "2/x.png",
        folder,
    };
    for (const auto& path : sneaky) {
        SCOPED_TRACE(path.string());
        BrandKit kit = store->add("Kit", BrandSettings{});
        kit.brand.watermarkPath = path.string();
        store->deleteKit(kit);
        EXPECT_EQ(readText(victim), "precious");
        EXPECT_TRUE(std::filesystem::exists(root / "Brand Kits2" / "x.png"));
        EXPECT_TRUE(std::filesystem::is_directory(folder));
    }
}

TEST_F(BrandKitStoreTest, TheDefaultKitIsReadEachTimeAndClearedWithItsKit) {
    const BrandKit a = store->add("A", BrandSettings{});
    const BrandKit b = store->add("B", BrandSettings{});
    EXPECT_EQ(store->defaultKit(), std::nullopt);
    defaults->set(BrandKitStore::defaultKey, a.id.toString());
    EXPECT_EQ(store->defaultKit(), a);

    std::string lower = a.id.toString();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    defaults->set(BrandKitStore::defaultKey, lower);
    EXPECT_EQ(store->defaultKit(), std::nullopt);

    defaults->set(BrandKitStore::defaultKey, a.id.toString());
    int announced = 0;
    store->addObserver([&] { ++announced; });
    store->deleteKit(b);
    EXPECT_EQ(store->defaultKit(), a);
    EXPECT_EQ(announced, 1);  // the reload only
    store->deleteKit(a);
    EXPECT_EQ(announced, 3);  // the cleared mark, then the reload
    EXPECT_FALSE(defaults->contains(BrandKitStore::defaultKey));
    EXPECT_EQ(store->defaultKit(), std::nullopt);
}

TEST_F(BrandKitStoreTest, KitsAreListedOldestFirstWhateverTheirNames) {
    const auto folder = paths.brandKitsFolder();
    const std::vector<std::pair<const char*, long long>> files = {
        {"00000000-0000-4000-8000-000000000001", 300}, {"FFFFFFFF-0000-4000-8000-000000000002", 100},
        {"88888888-0000-4000-8000-000000000003", 200}};
    for (const auto& [idText, seconds] : files) {
        BrandKit kit{*Uuid::fromString(idText), std::to_string(seconds), Date{std::chrono::seconds(seconds)}, {}};
        writeText(folder / (std::string(idText) + ".json"), encodeToText(kit));
    }
    writeText(folder / "logo.json.png", "not a kit");
    store->load();
    std::vector<std::string> names;
    for (const auto& kit : store->kits()) names.push_back(kit.name);
    EXPECT_EQ(names, (std::vector<std::string>{"100", "200", "300"}));
}

}  // namespace
}  // namespace qm
