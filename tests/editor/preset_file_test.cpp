// Preset files: export, import, and what a malformed file does.
#include <gtest/gtest.h>

#include "editor/preset_file.hpp"
#include "editor_fixture.hpp"

namespace qm {
namespace {

using namespace qm::testing;
namespace fs = std::filesystem;

// A store that keeps each preset as "<ID>.json" with the text the program's store writes.
class FolderStore : public PresetSink {
public:
    explicit FolderStore(fs::path folder) : folder_(std::move(folder)) { fs::create_directories(folder_); }
    void save(const Preset& preset) override {
        writeFileAtomically(fileOf(preset), PresetStore::fileText(preset));
        saved.push_back(preset);
    }
    fs::path fileOf(const Preset& preset) const { return folder_ / (preset.id.toString() + ".json"); }
    std::vector<Preset> saved;

private:
    fs::path folder_;
};

Preset demoPreset() {
    Preset preset;
    preset.name = "Demo";
    preset.createdAt = *parseISO8601("2024-03-01T10:00:00Z");
    preset.look.padding = 0.2;
    preset.look.aspect = AspectMode::square;
    return preset;
}

TEST(PresetFile, ExportedAndReimportedIsTheStoredFileUnderANewId) {
    EditorTempFolder folder;
    FolderStore store(folder.path() / "presets");
    const Preset preset = demoPreset();
    store.save(preset);

    FakeDialogs dialogs;
    dialogs.saveAnswer = folder.path() / "Demo.qmpreset";
    exportPreset(preset, dialogs);
    EXPECT_EQ(dialogs.proposedNames, (std::vector<std::string>{"Demo.qmpreset"}));
    EXPECT_EQ(readWholeFile(folder.path() / "Demo.qmpreset"), readWholeFile(store.fileOf(preset)));
    EXPECT_EQ(readPresetFile(folder.path() / "Demo.qmpreset"), preset);

    dialogs.openAnswer = folder.path() / "Demo.qmpreset";
    const auto first = importPreset(store, dialogs);
    const auto second = importPreset(store, dialogs);
    ASSERT_TRUE(first && second);
    for (const auto& imported : {*first, *second}) {
        EXPECT_NE(imported.id, preset.id);
        EXPECT_EQ(imported.name, preset.name);
        EXPECT_EQ(imported.createdAt, preset.createdAt);
        EXPECT_EQ(imported.look, preset.look);
    }
    EXPECT_NE(first->id, second->id);
    EXPECT_EQ(store.saved.size(), 3u);
    EXPECT_EQ(readPresetFile(store.fileOf(preset)), preset) << "the existing preset was touched";
}

TEST(PresetFile, AMalformedFileIsShownAsAnErrorAndStoresNothing) {
    EditorTempFolder folder;
    FolderStore store(folder.path() / "presets");
    const std::string good = presetFileText(demoPreset());
    Json json = parseJsonText(good);
    auto without = [&](const char* key) {
        Json j = json;
        j.erase(key);
        return encodeJsonText(j);
    };
    auto with = [&](const char* key, Json value) {
        Json j = json;
        j[key] = std::move(value);
        return encodeJsonText(j);
    };
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{ nope"},
        {"no id", without("id")},
        {"a malformed id", with("id", "not-a-uuid")},
        {"no createdAt", without("createdAt")},
        {"a createdAt that is no date", with("createdAt", "yesterday")},
        {"no look", without("look")},
        {"a look that is no object", with("look", 3)},
        {"no name", without("name")},
        {"an array", "[]"},
    };
    FakeDialogs dialogs;
    for (const auto& [what, text] : cases) {
        const fs::path file = folder.path() / "bad.qmpreset";
        writeFileAtomically(file, text);
        dialogs.openAnswer = file;
        EXPECT_EQ(importPreset(store, dialogs), std::nullopt) << what;
    }
    EXPECT_EQ(dialogs.errors.size(), std::size(cases));
    // Each reason reads as a sentence, without the JSON library's own codes.
    EXPECT_EQ(dialogs.errors.front(),
              "The preset couldn't be imported. The file is not valid JSON (parse error at line 1, column 4).");
    EXPECT_EQ(dialogs.errors[1], "The preset couldn't be imported. A preset has no \"id\".");
    EXPECT_TRUE(store.saved.empty());
    dialogs.openAnswer = folder.path() / "missing.qmpreset";
    EXPECT_EQ(importPreset(store, dialogs), std::nullopt);
    EXPECT_EQ(dialogs.errors.size(), std::size(cases) + 1);
}

TEST(PresetFile, AnEmptyLookImportsAsTheDefaultLook) {
    EditorTempFolder folder;
    FolderStore store(folder.path() / "presets");
    Json json = parseJsonText(presetFileText(demoPreset()));
    json["look"] = Json::object();
    writeFileAtomically(folder.path() / "empty.qmpreset", encodeJsonText(json));
    FakeDialogs dialogs;
    dialogs.openAnswer = folder.path() / "empty.qmpreset";
    const auto imported = importPreset(store, dialogs);
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->look, LookSettings{});
}

TEST(PresetFile, AnExportThatCannotBeWrittenIsShownAsAnError) {
    EditorTempFolder folder;
    FakeDialogs dialogs;
    dialogs.saveAnswer = folder.path() / "no such folder" / "Look.qmpreset";
    exportPreset(demoPreset(), dialogs);
    EXPECT_EQ(dialogs.errors.size(), 1u);
    EXPECT_FALSE(fs::exists(folder.path() / "no such folder"));
}

TEST(PresetFile, ACancelledPanelWritesNothing) {
    EditorTempFolder folder;
    FakeDialogs dialogs;
    exportPreset(demoPreset(), dialogs);
    EXPECT_TRUE(fs::is_empty(folder.path()));
    FolderStore store(folder.path() / "presets");
    EXPECT_EQ(importPreset(store, dialogs), std::nullopt);
    EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
}  // namespace qm
