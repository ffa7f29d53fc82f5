#pragma once
// The main menu in a window's menu bar: every window of the program that has a menu bar (the
// editor, the settings) carries the same eight menus. Items are enabled, checked and retitled
// by the shared rules each time a menu opens and whenever the window asks (after an edit), so
// a shortcut never runs a command that does not fit.
#include <QObject>

#include <functional>
#include <map>
#include <vector>

#include "app/shell/menu_commands.hpp"

class QAction;
class QMenu;
class QMenuBar;

namespace qm {

class EditorWindow;

class MainMenu : public QObject, public WindowMenu {
public:
    // Fills `bar`; `editor` answers the editor the project commands act on (none: no project).
    MainMenu(QMenuBar* bar, std::function<EditorWindow*()> editor);

    QAction* action(MenuCommand command) const override;
    QMenu* menu(const std::string& title) const override;
    // Applies the rules to every item now.
    void validate() override;
    // Runs a command as its menu item does.
    void run(MenuCommand command);

private:
    void fillRecent(QMenu* menu);
    // The open windows at the end of the Window menu, the one in front checked.
    void listWindows(QMenu* menu);

    QMenuBar* bar_;
    std::function<EditorWindow*()> editor_;
    std::map<MenuCommand, QAction*> actions_;
    std::map<std::string, QMenu*> menus_;
    std::vector<QAction*> windowItems_;
};

// The menu context when no delegate runs: the editor's facts only.
MenuContext menuContextFor(EditorWindow* editor);

}  // namespace qm
