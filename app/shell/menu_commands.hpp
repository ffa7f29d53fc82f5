#pragma once
// The program's menus as data: the main menu of every window (its eight menus, titles, commands
// and shortcuts), which commands are enabled, checked or retitled in a given situation, and the
// short menus of the tray item. No widgets here: the windows turn these tables into menus, and
// the rules are tested on their own.
#include <optional>
#include <string>
#include <vector>

#include "app/editor/window_menu.hpp"
#include "app/shell/app_coordinator.hpp"

namespace qm {

// One entry of a menu: a command with its title and shortcut (Qt's portable text, "Ctrl+Shift+S";
// empty: none), a separator, or the submenu of recent projects.
struct MenuEntry {
    enum class Kind { command, separator, recentProjects };
    Kind kind = Kind::command;
    std::string title;
    std::optional<MenuCommand> command;
    std::string shortcut;

    static MenuEntry item(std::string title, MenuCommand command, std::string shortcut = {}) {
        return {Kind::command, std::move(title), command, std::move(shortcut)};
    }
    static MenuEntry separator() { return {Kind::separator, {}, std::nullopt, {}}; }
    static MenuEntry recent() { return {Kind::recentProjects, "Open Recent", std::nullopt, {}}; }
    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

struct MenuSection {
    std::string title;
    std::vector<MenuEntry> entries;
};

// The main menu of the program's windows: "Quillmere", "File", "Edit", "Tools", "Playback",
// "Export", "View" and "Window", in that order.
const std::vector<MenuSection>& mainMenuLayout();

// The titles the menu bar shows for mainMenuLayout(), each marking the letter that opens it
// with Alt ("&File", "E&xport"): the first letter of its title that no menu before it took.
std::vector<std::string> menuBarTitles();

struct MenuContext {
    // The coordinator's state; none when no coordinator runs (an editor opened on its own).
    std::optional<AppCoordinator::State> state;
    bool showSelfInRecordings = false;
    // None when no editor window is open.
    std::optional<EditorMenuFacts> editor;
    // A text field has the keyboard focus.
    bool textFocused = false;
};

struct MenuItemState {
    bool enabled = true;
    // Set for items that carry a check mark.
    std::optional<bool> checked;
    // Set when the title follows the situation.
    std::optional<std::string> title;
    friend bool operator==(const MenuItemState&, const MenuItemState&) = default;
};

// Whether a command can run now, and its check mark and title.
MenuItemState validateMenuCommand(MenuCommand command, const MenuContext& context);

// The commands that act on the project in front.
bool needsEditor(MenuCommand command);
// The commands that need the running program (its coordinator and its list of editors); an
// editor window opened on its own offers them disabled.
bool needsCoordinator(MenuCommand command);

// ---- The tray item ----------------------------------------------------------------------------

enum class StatusIcon { glyph, hourglass, pause, stop };

struct StatusIconLook {
    StatusIcon icon = StatusIcon::glyph;
    // A monochrome icon drawn in the panel's text colour; otherwise coloured (red stop).
    bool monochrome = true;
    friend bool operator==(const StatusIconLook&, const StatusIconLook&) = default;
};

StatusIconLook statusIconFor(AppCoordinator::State state);

// What a click on the tray item does: finish the take at once, or open the menu.
enum class StatusClick { finishRecording, openMenu };
StatusClick statusClickFor(AppCoordinator::State state, bool rightClick);

// The tray menu, rebuilt every time it opens; it also carries the take's own commands
// (finish, pause or resume, restart; or a new recording). Its check marks and enabled states
// come from validateMenuCommand.
std::vector<MenuEntry> statusMenuEntries(AppCoordinator::State state);

}  // namespace qm
