// The main menu's rules, the tray item's menus, icons and clicks in each state of the
// recording flow, and quitting while a take is in hand.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <cctype>
#include <fstream>

#include "app/editor/project_opener.hpp"
#include "app/shell/app_delegate.hpp"
#include "app/shell/menu_commands.hpp"
#include "app/shell/recent_projects.hpp"
#include "app/shell/status_item.hpp"
#include "app/shell/tray_ink.hpp"
#include "core/settings/settings_paths.hpp"
#include "shell_fakes.hpp"

namespace qm::test {
namespace {

using State = AppCoordinator::State;
using C = MenuCommand;

const std::vector<State> allStates = {State::idle,      State::picking, State::countdown,
                                      State::recording, State::paused,  State::finalizing};

TEST(MainMenuRulesTest, WithoutAnEditorOnlyTheProgramsOwnCommandsAreEnabled) {
    const MenuContext context{State::idle, false, std::nullopt};
    for (const MenuSection& section : mainMenuLayout())
        for (const MenuEntry& entry : section.entries) {
            // Copy goes to a focused text field, checked below.
            if (!entry.command || *entry.command == C::copyFrameOrText) continue;
            const bool enabled = validateMenuCommand(*entry.command, context).enabled;
            EXPECT_EQ(enabled, !needsEditor(*entry.command)) << entry.title;
        }
    for (C command : {C::newRecording, C::openProject, C::importVideo, C::openSample, C::showPreviousProjects})
        EXPECT_TRUE(validateMenuCommand(command, context).enabled);
    // Copy reaches a focused text field even without a project.
    MenuContext typing = context;
    typing.textFocused = true;
    EXPECT_TRUE(validateMenuCommand(C::copyFrameOrText, typing).enabled);
    EXPECT_FALSE(validateMenuCommand(C::copyFrameOrText, context).enabled);
}

TEST(MainMenuRulesTest, ShowSelfIsOnlyChangedOutsideATakeAndCarriesTheSettingsCheckMark) {
    for (State state : allStates) {
        for (bool on : {false, true}) {
            const MenuItemState item = validateMenuCommand(C::toggleShowSelfInRecordings, {state, on, std::nullopt});
            EXPECT_EQ(item.enabled, state == State::idle || state == State::picking) << static_cast<int>(state);
            EXPECT_EQ(item.checked, on);
        }
    }
}

TEST(MainMenuRulesTest, ProjectCommandsFollowWhatTheProjectHolds) {
    EditorMenuFacts bare;
    EditorMenuFacts full;
    full.hasTranscript = full.hasRetakeBackup = full.hasClickedElements = full.hasCursorEvents = true;
    full.allClipsDirect = true;
    full.canUndo = full.canRedo = true;
    full.undoName = "Add Zoom";
    full.redoName = "Split";
    const auto check = [](const EditorMenuFacts& facts, C command) {
        return validateMenuCommand(command, {State::idle, false, facts});
    };
    struct Case {
        C command;
        MenuItemState bare;
        MenuItemState full;
    };
    const std::vector<Case> cases = {
        {C::exportTranscript, {false, {}, {}}, {true, {}, {}}},
        {C::undoRetake, {false, {}, {}}, {true, {}, {}}},
        {C::frameZooms, {false, {}, {}}, {true, {}, {}}},
        // An imported video has no cursor log: the command is off, titled for what it would do.
        {C::toggleDirectCursor, {false, {}, "Direct Cursor Paths Everywhere"}, {true, {}, "Use Recorded Cursor Paths"}},
        {C::undoEdit, {false, {}, "Undo"}, {true, {}, "Undo Add Zoom"}},
        {C::redoEdit, {false, {}, "Redo"}, {true, {}, "Redo Split"}},
        {C::exportVideo, {true, {}, {}}, {true, {}, {}}},
        {C::writeChapters, {true, {}, {}}, {true, {}, {}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check(bare, c.command), c.bare) << static_cast<int>(c.command);
        EXPECT_EQ(check(full, c.command), c.full) << static_cast<int>(c.command);
    }
    // Without an editor the undo title stays as it was.
    EXPECT_EQ(validateMenuCommand(C::undoEdit, {State::idle, false, std::nullopt}), (MenuItemState{false, {}, {}}));
}

TEST(MainMenuRulesTest, TheLayoutHasEightMenusAndEveryShortcutOnce) {
    std::vector<std::string> titles;
    std::set<std::string> shortcuts;
    for (const MenuSection& section : mainMenuLayout()) {
        titles.push_back(section.title);
        for (const MenuEntry& entry : section.entries) {
            if (entry.shortcut.empty()) continue;
            EXPECT_TRUE(shortcuts.insert(entry.shortcut).second) << entry.shortcut;
        }
    }
    // As Linux programs lay it out, Quit in File, Settings in Edit and About in Help.
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "Tools", "Playback", "Export", "View", "Window",
                                                "Help"}));
    const auto where = [](C command) {
        for (const MenuSection& section : mainMenuLayout())
            for (const MenuEntry& entry : section.entries)
                if (entry.command == command) return section.title;
        return std::string();
    };
    EXPECT_EQ(where(C::quit), "File");
    EXPECT_EQ(where(C::showSettings), "Edit");
    EXPECT_EQ(where(C::about), "Help");
}

TEST(MainMenuRulesTest, EachMenuOpensWithAltAndALetterOfItsOwn) {
    const std::vector<std::string> titles = menuBarTitles();
    ASSERT_EQ(titles.size(), mainMenuLayout().size());
    std::set<char> letters;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string& title = titles[i];
        const auto mark = title.find('&');
        ASSERT_NE(mark, std::string::npos) << title;
        EXPECT_EQ(title.find('&', mark + 1), std::string::npos) << title << ": one marked letter";
        ASSERT_LT(mark + 1, title.size()) << title;
        EXPECT_TRUE(letters.insert(static_cast<char>(std::tolower(title[mark + 1]))).second)
            << title << ": its letter opens another menu too";
        std::string shown = title;
        shown.erase(mark, 1);
        EXPECT_EQ(shown, mainMenuLayout()[i].title);
    }
    EXPECT_EQ(titles[0], "&File");
    EXPECT_EQ(titles[1], "&Edit");
    EXPECT_EQ(titles[4], "E&xport") << "E is taken by Edit";
}

std::vector<std::string> titlesOf(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> titles;
    for (const MenuEntry& entry : entries) titles.push_back(entry.kind == MenuEntry::Kind::separator ? "-" : entry.title);
    return titles;
}

TEST(StatusItemRulesTest, MenuIconAndClickFollowTheState) {
    const std::vector<std::string> idleMenu = {"New Recording", "Show Quillmere in Recordings", "-", "Open…",
                                               "Show Previous Projects", "-", "Settings…", "-", "Quit Quillmere"};
    struct Case {
        State state;
        std::vector<std::string> menu;
        StatusIconLook icon;
        StatusClick leftClick;
    };
    const std::vector<Case> cases = {
        {State::idle, idleMenu, {StatusIcon::glyph, true}, StatusClick::openMenu},
        {State::picking, idleMenu, {StatusIcon::glyph, true}, StatusClick::openMenu},
        {State::countdown, idleMenu, {StatusIcon::glyph, true}, StatusClick::openMenu},
        {State::recording,
         {"Finish Recording", "Pause", "Restart", "-", "Quit Quillmere"},
         {StatusIcon::stop, false},
         StatusClick::finishRecording},
        {State::paused,
         {"Finish Recording", "Resume", "Restart", "-", "Quit Quillmere"},
         {StatusIcon::pause, true},
         StatusClick::finishRecording},
        {State::finalizing, idleMenu, {StatusIcon::hourglass, true}, StatusClick::openMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        EXPECT_EQ(titlesOf(statusMenuEntries(c.state)), c.menu);
        EXPECT_EQ(statusIconFor(c.state), c.icon);
        EXPECT_EQ(statusClickFor(c.state, false), c.leftClick);
        EXPECT_EQ(statusClickFor(c.state, true), StatusClick::openMenu);
    }
}

// No editor windows: the tray and the quit need none.
class NoEditors : public ProjectOpening {
public:
    OpenEditor* openProject(const std::filesystem::path&, const std::optional<std::string>&) override { return nullptr; }
    OpenEditor* activeEditor() const override { return nullptr; }
    std::vector<OpenEditor*> editors() const override { return {}; }
    void editorClosed(OpenEditor*) override {}
};

class TrayTest : public CoordinatorFixture {
protected:
    void SetUp() override {
        CoordinatorFixture::SetUp();
        make();
        recent = std::make_unique<RecentProjects>(root / "recent.json");
        delegate = std::make_unique<AppDelegate>(*coordinator, editors, *settings, *recent);
        delegate->onQuit = [this] { ++quits; };
        tray = std::make_unique<StatusItemController>(*delegate);
        panels.onRefreshStatusItem = [this] { tray->refresh(); };
    }
    void TearDown() override {
        panels.onRefreshStatusItem = nullptr;
        tray.reset();
        delegate.reset();
        CoordinatorFixture::TearDown();
    }

    // The tray menu as it opens now: "title" with "(off)" when disabled and "[x]" when checked.
    std::vector<std::string> trayMenu() {
        QMenu menu;
        tray->rebuildMenu(&menu);
        std::vector<std::string> items;
        for (QAction* action : menu.actions()) {
            if (action->isSeparator()) {
                items.push_back("-");
                continue;
            }
            std::string text = action->text().toStdString();
            if (!action->isEnabled()) text += " (off)";
            if (action->isCheckable() && action->isChecked()) text += " [x]";
            items.push_back(text);
        }
        return items;
    }

    NoEditors editors;
    std::unique_ptr<RecentProjects> recent;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<StatusItemController> tray;
    int quits = 0;
};

TEST_F(TrayTest, TheMenuInEachStateOfATake) {
    settings->setShowSelfInRecordings(true);
    const std::vector<std::string> idle = {"New Recording", "Show Quillmere in Recordings [x]", "-", "Open…",
                                           "Show Previous Projects", "-", "Settings…", "-", "Quit Quillmere"};
    EXPECT_EQ(trayMenu(), idle);
    EXPECT_EQ(tray->currentLook().icon, StatusIcon::glyph);

    shapeTake = [](FakeTake& take) { take.holdStop = true; };
    coordinator->startRecording(CaptureTarget::display(1), 3);
    ASSERT_EQ(coordinator->state(), State::countdown);
    std::vector<std::string> busy = idle;
    busy[1] = "Show Quillmere in Recordings (off) [x]";
    EXPECT_EQ(trayMenu(), busy);

    scheduler.advanceTo(3.0);
    ASSERT_EQ(coordinator->state(), State::recording);
    EXPECT_EQ(trayMenu(), (std::vector<std::string>{"Finish Recording", "Pause", "Restart", "-", "Quit Quillmere"}));
    EXPECT_EQ(tray->currentLook(), (StatusIconLook{StatusIcon::stop, false}));

    coordinator->togglePause();
    EXPECT_EQ(trayMenu(), (std::vector<std::string>{"Finish Recording", "Resume", "Restart", "-", "Quit Quillmere"}));
    EXPECT_EQ(tray->currentLook().icon, StatusIcon::pause);

    // A left click while paused finishes the take; no menu opens.
    tray->clicked(false);
    ASSERT_EQ(coordinator->state(), State::finalizing);
    EXPECT_FALSE(tray->menu()->isVisible());
    EXPECT_EQ(trayMenu(), busy);
    EXPECT_EQ(tray->currentLook().icon, StatusIcon::hourglass);

    lastTake->releaseStop(lastTake->package);
    EXPECT_EQ(coordinator->state(), State::idle);
    EXPECT_EQ(tray->currentLook().icon, StatusIcon::glyph);
}

TEST_F(TrayTest, ARightClickWhileRecordingOpensTheMenuAndItsFinishEndsTheTake) {
    coordinator->startRecording(CaptureTarget::display(1), 0);
    ASSERT_EQ(coordinator->state(), State::recording);
    tray->clicked(true);
    EXPECT_TRUE(tray->menu()->isVisible());
    EXPECT_EQ(coordinator->state(), State::recording);
    tray->menu()->actions().front()->trigger();
    tray->menu()->hide();
    EXPECT_EQ(takes.stopped, 1);
}

TEST_F(TrayTest, QuitWaitsForTheTakeInHand) {
    // While counting down, the take is thrown away first and the program then quits.
    coordinator->startRecording(CaptureTarget::display(1), 3);
    delegate->quit();
    EXPECT_EQ(takes.cancelled, 1);
    EXPECT_EQ(takes.begun, 0);
    EXPECT_EQ(panels.exitCode, 0);
    panels.exitCode.reset();

    // While finishing, the quit waits for the package to be written.
    shapeTake = [](FakeTake& take) { take.holdStop = true; };
    coordinator->startRecording(CaptureTarget::display(1), 0);
    coordinator->finishRecording();
    ASSERT_EQ(coordinator->state(), State::finalizing);
    delegate->quit();
    EXPECT_FALSE(panels.exitCode);
    EXPECT_EQ(quits, 0);
    lastTake->releaseStop(lastTake->package);
    EXPECT_EQ(panels.exitCode, 0);
    panels.exitCode.reset();

    // While recording, the first quit finishes the take and the program stays.
    shapeTake = nullptr;
    coordinator->startRecording(CaptureTarget::display(1), 0);
    delegate->quit();
    EXPECT_EQ(takes.stopped, 2);
    EXPECT_FALSE(panels.exitCode);
    EXPECT_EQ(quits, 0);
    // Idle: it quits at once.
    delegate->quit();
    EXPECT_EQ(quits, 1);
}

TEST_F(TrayTest, StartingTheProgramAgainWithoutAnEditorShowsThePicker) {
    delegate->reopen();
    EXPECT_EQ(coordinator->state(), State::picking);
    EXPECT_TRUE(panels.pickerVisible);
}

TEST_F(TrayTest, SettingsAskedForWhileThePickerIsUpPutThePickerAwayUntilTheyCloseButNeverATake) {
    // The picker's overlay covers the screen above ordinary windows: left up, it would hide the
    // settings window (and the folder chooser opened from it).
    coordinator->showPicker(true);
    ASSERT_TRUE(panels.pickerVisible);
    ASSERT_TRUE(panels.overlayUp);
    delegate->showSettings();  // Options › Settings… in the picker, or Settings… in the tray
    EXPECT_FALSE(panels.pickerVisible);
    EXPECT_FALSE(panels.overlayUp);
    EXPECT_EQ(coordinator->state(), State::idle);
    ASSERT_NE(delegate->settingsWindow(), nullptr);
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
    // Closed, the settings hand the picker back (without a tray nothing else would be left).
    delegate->settingsWindow()->close();
    EXPECT_TRUE(panels.pickerVisible);
    EXPECT_EQ(coordinator->state(), State::picking);
    // Opened with no picker up, they bring none when they close.
    coordinator->dismissPicker();
    delegate->showSettings();
    delegate->settingsWindow()->close();
    EXPECT_FALSE(panels.pickerVisible);
    EXPECT_EQ(coordinator->state(), State::idle);

    // A take that runs goes on with its recording controls.
    coordinator->startRecording(CaptureTarget::display(1), 0);
    ASSERT_EQ(coordinator->state(), State::recording);
    delegate->showSettings();
    EXPECT_EQ(coordinator->state(), State::recording);
    EXPECT_TRUE(panels.hudVisible);
    EXPECT_EQ(takes.cancelled, 0);
    EXPECT_EQ(takes.stopped, 0);
    delegate->settingsWindow()->close();
}

TEST_F(TrayTest, TheIconsOfEachStateInEitherInk) {
    const auto folder = std::filesystem::path(QM_TEST_OUTPUT_DIR) / "tray";
    std::filesystem::create_directories(folder);
    for (const auto& [inkName, ink] : {std::pair{"light", lightTrayInk}, std::pair{"dark", darkTrayInk}}) {
        for (State state : allStates) {
            SCOPED_TRACE(std::string(inkName) + " " + std::to_string(static_cast<int>(state)));
            const StatusIconLook look = statusIconFor(state);
            const QImage image = StatusItemController::iconImage(look, 44, ink);
            image.save(QString::fromStdString(
                (folder / ("tray-" + std::string(inkName) + "-" + std::to_string(static_cast<int>(state)) + ".png")).string()));
            // The red stop is the only coloured icon; the others are drawn in the ink.
            const QColor centre = image.pixelColor(22, 22);
            if (look.icon == StatusIcon::stop) {
                EXPECT_GT(centre.red(), 200);
            }
            int red = 0;
            int inked = 0;
            for (int y = 0; y < 44; ++y)
                for (int x = 0; x < 44; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() < 250) continue;
                    if (c.red() > c.green() + 60) ++red;
                    if (c.rgb() == ink.rgb()) ++inked;
                }
            EXPECT_EQ(red > 0, !look.monochrome);
            if (look.monochrome) {
                EXPECT_GT(inked, 20);
            }
        }
    }
}

TEST(RecentProjectsTest, NewestFirstOnceEachAtMostTenAndRemembered) {
    const auto file = std::filesystem::temp_directory_path() / ("qm-recent-" + std::to_string(::getpid()) + ".json");
    {
        RecentProjects recent(file);
        for (int i = 0; i < 12; ++i) recent.note("/p/" + std::to_string(i) + ".qmproj");
        recent.note("/p/5.qmproj");
        recent.note("/p/./5.qmproj");
        ASSERT_EQ(recent.projects().size(), RecentProjects::limit);
        EXPECT_EQ(recent.projects()[0], "/p/5.qmproj");
        EXPECT_EQ(recent.projects()[1], "/p/11.qmproj");
    }
    RecentProjects again(file);
    EXPECT_EQ(again.projects().size(), RecentProjects::limit);
    EXPECT_EQ(again.projects()[0], "/p/5.qmproj");
    again.clear();
    EXPECT_TRUE(RecentProjects(file).projects().empty());
    // A damaged file is an empty list.
    std::ofstream(file) << "{not json";
    EXPECT_TRUE(RecentProjects(file).projects().empty());
    std::filesystem::remove(file);
}

// The list is state, kept in $XDG_STATE_HOME; a list an earlier version kept with the
// application's data moves there once and is read as it was.
TEST(RecentProjectsTest, TheListLivesInTheStateFolderAndAnEarlierOneMovesThere) {
    const SettingsPaths paths = SettingsPaths::fromEnvironment();
    const std::filesystem::path earlier = paths.applicationData() / "recent-projects.json";
    const std::filesystem::path now = paths.stateFolder() / "recent-projects.json";
    std::filesystem::remove(now);
    std::filesystem::create_directories(earlier.parent_path());
    std::ofstream(earlier) << R"({"projects": ["/p/kept.qmproj"]})";
    EXPECT_EQ(RecentProjects::defaultFile(), now);
    EXPECT_FALSE(std::filesystem::exists(earlier));
    EXPECT_EQ(RecentProjects(now).projects(), (std::vector<std::filesystem::path>{"/p/kept.qmproj"}));
    EXPECT_EQ(RecentProjects::defaultFile(), now);
    std::filesystem::remove(now);
}

}  // namespace
}  // namespace qm::test
