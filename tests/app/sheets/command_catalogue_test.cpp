// The editor's command list, the palette's ranking and keys, and the shortcut groups, over a
// small package with fake services.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/sheets/palette_model.hpp"
#include "app/sheets/shortcuts_sheet.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/user_defaults.hpp"
#include "editor/command_catalogue.hpp"
#include "editor/editor_document.hpp"
#include "editor/editor_fixture.hpp"

using namespace qm;
using namespace qm::testing;

namespace {

struct CatalogueRig {
    EditorTempFolder folder;
    DocumentRig rig;
    EditorDocument* doc = nullptr;
    explicit CatalogueRig(PackageSpec spec = {}) {
        doc = &rig.open(writePackage(folder.path(), spec));
        rig.settle();
    }
    const EditorCommand& command(const std::vector<EditorCommand>& list, const std::string& id) {
        auto it = std::find_if(list.begin(), list.end(), [&](const EditorCommand& c) { return c.id == id; });
        EXPECT_NE(it, list.end()) << id;
        return *it;
    }
    void run(const std::string& id) {
        const auto list = commandCatalog(*doc, {});
        command(list, id).action();
        rig.settle();
    }
};

std::vector<std::string> ids(const std::vector<EditorCommand>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.id);
    return out;
}

}  // namespace

TEST(CommandCatalogue, HoldsSixtyTwoCommandsAndOneMorePerSavedPreset) {
    CatalogueRig r;
    const auto plain = commandCatalog(*r.doc, {});
    ASSERT_EQ(plain.size(), 62u);
    const std::vector<std::string> all = ids(plain);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 62u) << "ids are unique";
    EXPECT_EQ(plain[0].id, "play");
    EXPECT_EQ(plain[46].id, "keystrokes");
    EXPECT_EQ(plain[47].id, "aspect-auto");
    EXPECT_EQ(plain[48].title, "Aspect Ratio: Wide 16:9");
    EXPECT_EQ(plain[53].id, "tab-background");
    EXPECT_EQ(plain[53].title, "Open Frame & background Settings");
    EXPECT_EQ(plain[61].title, "Open Chapters & publishing Settings");

    CommandHooks hooks;
    Preset a{Uuid::random(), "Talks", {}, {}};
    Preset b{Uuid::random(), "", {}, {}};
    b.look.aspect = AspectMode::square;
    hooks.presets = {a, b};
    const auto withPresets = commandCatalog(*r.doc, hooks);
    ASSERT_EQ(withPresets.size(), 64u);
    EXPECT_EQ(withPresets[62].id, "preset-" + a.id.toString());
    EXPECT_EQ(withPresets[62].title, "Apply Preset: Talks");
    EXPECT_EQ(withPresets[63].title, "Apply Preset: ");
    EXPECT_EQ(withPresets[63].category, "Presets");
    withPresets[63].action();
    EXPECT_EQ(r.doc->project().look.aspect, AspectMode::square);
}

TEST(CommandCatalogue, ShortcutsAreGroupedByCategoryInLinuxWords) {
    CatalogueRig r;
    const auto groups = commandsByCategory(commandCatalog(*r.doc, {}));
    std::vector<std::string> names;
    for (const auto& [name, list] : groups) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Edit", "Export", "File", "Playback", "View"}));
    EXPECT_EQ(ids(groups.at("View")), (std::vector<std::string>{"masks", "layouts", "keys", "calloutstrack", "shortcuts"}));
    EXPECT_EQ(groups.at("Edit").size(), 8u);
    std::map<std::string, std::string> keys;
    for (const auto& [name, list] : groups)
        for (const auto& c : list) keys[c.id] = *c.shortcut;
    EXPECT_EQ(keys["redo"], "Ctrl+Shift+Z");
    EXPECT_EQ(keys["clip"], "Ctrl+Shift+E");
    EXPECT_EQ(keys["cutmode"], "Hold Alt");
    EXPECT_EQ(keys["delete"], "Backspace");
    EXPECT_EQ(keys["shortcuts"], "Ctrl+/");
}

TEST(CommandCatalogue, ProjectTogglesAreSingleUndoStepsAndNoStepWithoutAChange) {
    CatalogueRig r;
    const UndoHistory& undo = r.doc->undoManager();
    const Project first = r.doc->project();
    const std::size_t before = undo.undoCount();
    r.run("motionblur");
    r.run("motionblur");
    EXPECT_EQ(undo.undoCount(), before + 2);
    EXPECT_EQ(undo.undoActionName(), "Motion Blur");
    EXPECT_EQ(r.doc->project(), first);

    r.run("aspect-wide");
    const std::size_t afterWide = undo.undoCount();
    r.run("aspect-wide");
    EXPECT_EQ(undo.undoCount(), afterWide) << "already wide: nothing to record";

    r.run("speedall2");
    const std::size_t afterSpeed = undo.undoCount();
    EXPECT_EQ(undo.undoActionName(), "Speed All");
    r.run("speedall2");
    EXPECT_EQ(undo.undoCount(), afterSpeed);
}

TEST(CommandCatalogue, DirectCursorTurnsAllOnUnlessAllAreOnAndSheetCommandsOnlySetTheirFlag) {
    CatalogueRig r;
    r.doc->edit("Split", std::nullopt, [](Project& p) { p.splitAtOutput(10); });
    ASSERT_GE(r.doc->project().clips.size(), 2u);
    r.run("direct");
    for (const Clip& c : r.doc->project().clips) EXPECT_TRUE(c.directCursor);
    r.run("direct");
    for (const Clip& c : r.doc->project().clips) EXPECT_FALSE(c.directCursor);

    r.run("crop");
    EXPECT_TRUE(r.doc->showCrop());
    r.run("crop");
    EXPECT_TRUE(r.doc->showCrop());
    r.run("clip");
    EXPECT_TRUE(r.doc->exportToClipboardRequested());
    r.run("tab-audio");
    EXPECT_EQ(r.doc->inspectorTab(), InspectorTab::audio);
    r.run("wave");
    EXPECT_FALSE(r.doc->showWaveform());
}

TEST(CommandCatalogue, WindowCommandsGoThroughTheirHooksAndDoNothingWithout) {
    CatalogueRig r;
    int magic = 0, frames = 0;
    CommandHooks hooks;
    hooks.runAIMagic = [&] { ++magic; };
    hooks.copyFrame = [&] { ++frames; };
    const auto list = commandCatalog(*r.doc, hooks);
    r.command(list, "aimagic").action();
    r.command(list, "copyframe").action();
    r.command(list, "raw").action();  // no hook: nothing happens
    commandCatalog(*r.doc, {})[0].action();  // no preview: nothing happens
    EXPECT_EQ(magic, 1);
    EXPECT_EQ(frames, 1);
}

TEST(FuzzyScore, FollowsTheGreedyRules) {
    struct Case {
        const char* query;
        const char* title;
        std::optional<int> score;
    } cases[] = {
        {"cut", "Cut at Playhead", 14},
        {"cut", "Copy Current Frame as Image", 8},
        {"zoom", "Add Zoom at Playhead", 18},
        {"zoom", "Frame Zooms to Clicked Controls", 18},
        {"cut", "Crop Recording\u2026", std::nullopt},
        {"", "Anything", 0},
        {"ZOOM", "add zoom", 18},
        {"a", "x-a", 1},                    // a hyphen is no word boundary
        {"a", "x a", 6},                    // a space is
        {"pp", "Play / Pause", 12},         // greedy: the first p, then the P of Pause
        {" ", "Go to Start", 1},            // spaces search like any other character
        {"\u00E9t\u00E9", "E\u0301te\u0301", 14},  // canonically equivalent spellings match
        {"cafe", "Caf\u00E9", std::nullopt},       // e is not é
        {"e", "e\u0301", std::nullopt},            // one user-perceived character, not two
        {"\u0130", "\u0130stanbul", 6},            // full lower-casing on both sides
    };
    for (const Case& c : cases) EXPECT_EQ(fuzzyScore(c.query, c.title), c.score) << c.query << " / " << c.title;
}

TEST(CommandPalette, RanksZoomCommandsStablyAndMovesWithinTheResults) {
    CatalogueRig r;
    CommandPaletteModel palette([&] { return commandCatalog(*r.doc, {}); },
                                [&] { r.doc->setFlag(EditorDocument::Flag::showCommandMenu, false); });
    EXPECT_EQ(palette.results().size(), 62u);
    palette.setQuery("zoom");
    EXPECT_EQ(ids(palette.results()), (std::vector<std::string>{"zoom", "lens", "regen", "aimagic", "elements"}));

    EXPECT_TRUE(palette.handleKey(CommandPaletteModel::Key::up));
    EXPECT_EQ(palette.index(), 0);
    for (int i = 0; i < 9; ++i) palette.handleKey(CommandPaletteModel::Key::down);
    EXPECT_EQ(palette.index(), 4) << "Down stops at the last result";
    palette.setQuery("zoo");
    EXPECT_EQ(palette.index(), 0) << "typing selects the first row again";
    EXPECT_FALSE(palette.handleKey(CommandPaletteModel::Key::other));

    EXPECT_EQ(palette.emptyText(), "") << "results are their own answer";
    palette.setQuery("  qqqq ");
    EXPECT_EQ(palette.emptyText(), "No commands or settings match \u201Cqqqq\u201D.");
    palette.handleKey(CommandPaletteModel::Key::down);
    EXPECT_EQ(palette.index(), 0);
    palette.runSelected();  // nothing to run

    // The empty query's full list lets Down go past the 60 listed rows.
    palette.setQuery("");
    EXPECT_EQ(palette.emptyText(), "");
    for (int i = 0; i < 70; ++i) palette.handleKey(CommandPaletteModel::Key::down);
    EXPECT_EQ(palette.index(), 61);
}

// Words people search by that the titles do not hold find their command; a title match of
// the same strength keeps its place.
TEST(CommandPalette, OtherWordsForACommandFindIt) {
    CatalogueRig r;
    CommandPaletteModel palette([&] { return commandCatalog(*r.doc, {}); }, [] {});
    const struct {
        const char* query;
        const char* first;
    } cases[] = {{"gif", "export"}, {" MP4 ", "export"}, {"pdf", "guide"}, {"subtit", "captions"},
                 {"split", "cut"}, {"blur", "mask"}, {"save", "save"}, {"export", "export"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        palette.setQuery(c.query);
        ASSERT_FALSE(palette.results().empty());
        EXPECT_EQ(palette.results().front().id, c.first);
        EXPECT_EQ(palette.emptyText(), "");
    }
    palette.setQuery("if");  // inside a word, not its beginning
    for (const EditorCommand& c : palette.results()) EXPECT_NE(c.id, "export");
}

TEST(CommandPalette, ReturnClosesThePaletteBeforeTheCommandRuns) {
    CatalogueRig r;
    bool flagWhileRunning = true;
    CommandHooks hooks;
    hooks.runAIMagic = [&] { flagWhileRunning = r.doc->showCommandMenu(); };
    r.doc->setFlag(EditorDocument::Flag::showCommandMenu, true);
    CommandPaletteModel palette([&] { return commandCatalog(*r.doc, hooks); },
                                [&] { r.doc->setFlag(EditorDocument::Flag::showCommandMenu, false); });
    palette.setQuery("ai magic");
    palette.runSelected();
    EXPECT_FALSE(flagWhileRunning);
    r.doc->setFlag(EditorDocument::Flag::showCommandMenu, true);
    EXPECT_TRUE(palette.handleKey(CommandPaletteModel::Key::escape));
    EXPECT_FALSE(r.doc->showCommandMenu());
}

TEST(ShortcutsSheet, HotKeysShowTheirSettingOrNone) {
    EditorTempFolder folder;
    UserDefaults defaults(folder.path() / "settings.json");
    SettingsPaths paths{folder.path(), folder.path(), folder.path(), folder.path(), folder.path()};
    AppSettings settings(defaults, paths);
    settings.setHotkey(std::nullopt, HotkeyAction::startStop);
    const auto rows = hotkeyRows(settings);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Start / finish recording", "None"}));
    EXPECT_EQ(rows[1].first, "Show recording picker");
    EXPECT_EQ(rows[1].second, defaultCombo(HotkeyAction::showPicker)->displayString());
    EXPECT_EQ(rows[3], (std::pair<std::string, std::string>{"Restart recording", "None"}));
    EXPECT_EQ(rows[5].first, "Start / stop speaker notes");
}
