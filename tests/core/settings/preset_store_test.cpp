#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/settings/app_settings.hpp"
#include "core/settings/preset_store.hpp"
#include "core/settings/user_defaults.hpp"
#include "settings_fixture.hpp"

namespace qm {
namespace {

Date at(long long seconds) { return Date{std::chrono::seconds(seconds)}; }

Uuid id(const char* text) { return *Uuid::fromString(text); }

LookSettings lookWith(double padding, Rect2 crop, double zoom) {
    LookSettings look;
    look.padding = padding;
    look.crop = crop;
    look.defaultZoomLevel = zoom;
    look.cornerRadius = 0.05;
    return look;
}

class PresetStoreTest : public test::SettingsFolders {
protected:
    void SetUp() override {
        SettingsFolders::SetUp();
        defaults = std::make_unique<UserDefaults>(paths.settingsFile());
        settings = std::make_unique<AppSettings>(*defaults, paths);
    }
    std::vector<std::string> names(const PresetStore& store) {
        std::vector<std::string> out;
        for (const auto& p : store.presets()) out.push_back(p.name);
        return out;
    }

    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppSettings> settings;
    const Uuid a = id("AAAAAAAA-0000-4000-8000-000000000001");
    const Uuid b = id("BBBBBBBB-0000-4000-8000-000000000002");
};

TEST_F(PresetStoreTest, AMissingFolderIsCreatedAndEmpty) {
    PresetStore store(paths.presetsFolder(), *settings);
    EXPECT_TRUE(store.presets().empty());
    EXPECT_TRUE(std::filesystem::is_directory(paths.presetsFolder()));
}

TEST_F(PresetStoreTest, SavedPresetsListOldestFirstAndSurviveAReload) {
    PresetStore store(paths.presetsFolder(), *settings);
    int published = 0;
    store.addObserver([&] { ++published; });
    const Preset newer{a, "Talk", at(2'000'000'000), lookWith(0.2, {0.1, 0.1, 0.5, 0.5}, 3)};
    const Preset older{b, "Demo \u00e9", at(1'000'000'000), lookWith(0.1, Rect2::unit, 2)};
    store.save(newer);
    store.save(older);
    EXPECT_EQ(published, 2);
    ASSERT_EQ(store.presets().size(), 2u);
    EXPECT_EQ(store.presets()[0], older);
    EXPECT_EQ(store.presets()[1], newer);
    EXPECT_TRUE(std::filesystem::exists(paths.presetsFolder() / "AAAAAAAA-0000-4000-8000-000000000001.json"));
    EXPECT_EQ(readText(store.fileFor(a)), PresetStore::fileText(newer)) << "an exported preset file holds this text too";

    // Saving the same id replaces its file.
    Preset renamed = newer;
    renamed.name = "Talk 2";
    store.save(renamed);
    EXPECT_EQ(names(store), (std::vector<std::string>{"Demo \u00e9", "Talk 2"}));

    PresetStore reread(paths.presetsFolder(), *settings);
    EXPECT_EQ(reread.presets(), store.presets());
    const Json file = parseJsonText(readText(store.fileFor(a)));
    EXPECT_EQ(file["createdAt"], "2033-05-18T03:33:20Z");
    EXPECT_EQ(file["id"], "AAAAAAAA-0000-4000-8000-000000000001");
}

TEST_F(PresetStoreTest, FilesThatAreNotPresetsAreLeftOutAndLeftAlone) {
    PresetStore store(paths.presetsFolder(), *settings);
    store.save(Preset{a, "Good", at(10), LookSettings{}});
    const auto folder = paths.presetsFolder();
    writeText(folder / "notes.txt", encodeToText(Preset{b, "Text", at(5), LookSettings{}}));
    writeText(folder / "CAPS.JSON", encodeToText(Preset{b, "Caps", at(5), LookSettings{}}));
    writeText(folder / "broken.json", "{\"id\": ");
    writeText(folder / "nameless.json", R"({"id": "BBBBBBBB-0000-4000-8000-000000000002", "createdAt": "2020-01-01T00:00:00Z", "look": {}})");
    std::filesystem::create_directories(folder / "folder.json");
    store.load();
    EXPECT_EQ(names(store), std::vector<std::string>{"Good"});
    for (const char* name : {"notes.txt", "CAPS.JSON", "broken.json", "nameless.json"})
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
}

TEST_F(PresetStoreTest, EqualDatesKeepTheFolderOrder) {
    const auto folder = paths.presetsFolder();
    for (int i = 0; i < 6; ++i) {
        Preset p{Uuid::random(), "p" + std::to_string(i), at(100), LookSettings{}};
        writeText(folder / (p.id.toString() + ".json"), encodeToText(p));
    }
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        listed.push_back(decodeFromText<Preset>(readText(entry.path())).name);
    PresetStore store(folder, *settings);
    EXPECT_EQ(names(store), listed);
}

TEST_F(PresetStoreTest, DeletingRemovesOnlyTheFileNamedAfterTheId) {
    PresetStore store(paths.presetsFolder(), *settings);
    store.save(Preset{a, "A", at(1), LookSettings{}});
    // Another file whose content claims the same id.
    writeText(paths.presetsFolder() / "copy.json", encodeToText(Preset{a, "A copy", at(2), LookSettings{}}));
    store.load();
    ASSERT_EQ(store.presets().size(), 2u);
    store.deletePreset(a);
    EXPECT_EQ(names(store), std::vector<std::string>{"A copy"});
    EXPECT_FALSE(std::filesystem::exists(store.fileFor(a)));
}

TEST_F(PresetStoreTest, DeletingTheDefaultPresetForgetsIt) {
    PresetStore store(paths.presetsFolder(), *settings);
    store.save(Preset{a, "A", at(1), LookSettings{}});
    store.save(Preset{b, "B", at(2), LookSettings{}});
    settings->setDefaultPresetID(a.toString());
    store.deletePreset(b);
    EXPECT_EQ(settings->defaultPresetID(), a.toString());
    store.deletePreset(a);
    EXPECT_EQ(settings->defaultPresetID(), std::nullopt);
    EXPECT_FALSE(defaults->contains("defaultPresetID"));
}

TEST_F(PresetStoreTest, TheLookOfANewRecording) {
    PresetStore store(paths.presetsFolder(), *settings);
    const LookSettings presetLook = lookWith(0.3, {0.2, 0.2, 0.6, 0.6}, 4.0);
    store.save(Preset{a, "A", at(1), presetLook});
    settings->setDefaultZoomLevel(1.5);
    const LookSettings last = lookWith(0.25, {0.1, 0, 0.9, 1}, 3.0);
    settings->saveLastLook(last);

    LookSettings expectedLast = last;
    expectedLast.crop = Rect2::unit;
    expectedLast.defaultZoomLevel = 1.5;
    LookSettings expectedDefault;
    expectedDefault.defaultZoomLevel = 1.5;

    // No default preset: the last look, with the whole frame and the settings' zoom level.
    EXPECT_EQ(settings->lookForNewRecording(store), expectedLast);
    // A default preset: exactly its look, crop and zoom level included.
    settings->setDefaultPresetID(a.toString());
    EXPECT_EQ(settings->lookForNewRecording(store), presetLook);
    // The same id in lower case names no preset.
    settings->setDefaultPresetID(b.toString());
    EXPECT_EQ(settings->lookForNewRecording(store), expectedLast);
    // Not starting from the last look.
    settings->setUseLastProjectSettings(false);
    EXPECT_EQ(settings->lookForNewRecording(store), expectedDefault);
    settings->setUseLastProjectSettings(true);
    // A last look that does not decode, or is not JSON data.
    for (const Json& bad : {Json("not data"), Json(nullptr), Json::array({1})}) {
        defaults->set("lastLook", bad);
        EXPECT_EQ(settings->lookForNewRecording(store), expectedDefault) << bad.dump();
    }
}

TEST_F(PresetStoreTest, ASaveThatCannotFinishKeepsThePreviousFile) {
    PresetStore store(paths.presetsFolder(), *settings);
    store.save(Preset{a, "Before", at(1), LookSettings{}});
    const std::string before = readText(store.fileFor(a));
    {
        test::FileSizeLimit limit(before.size() + 1024);
        store.save(Preset{a, std::string(64 * 1024, 'n'), at(1), LookSettings{}});
    }
    EXPECT_EQ(readText(store.fileFor(a)), before);
    EXPECT_EQ(names(store), std::vector<std::string>{"Before"});
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(paths.presetsFolder())) {
        EXPECT_EQ(entry.path(), store.fileFor(a));
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(PresetStoreTest, ALookThatCannotBeWrittenIsNotRemembered) {
    settings->saveLastLook(lookWith(0.2, Rect2::unit, 2));
    const Json before = *defaults->value("lastLook");
    LookSettings broken;
    broken.padding = std::numeric_limits<double>::quiet_NaN();
    settings->saveLastLook(broken);
    EXPECT_EQ(*defaults->value("lastLook"), before);
}

}  // namespace
}  // namespace qm
