#include "app/shell/main_menu.hpp"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include "app/editor/editor_window.hpp"
#include "app/look/theme.hpp"
#include "app/shell/app_delegate.hpp"
#include "app/shell/recent_projects.hpp"

namespace qm {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QWidget* focusedTextField() {
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
        return focus;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) return spin->findChild<QLineEdit*>();
    return nullptr;
}

}  // namespace

MenuContext menuContextFor(EditorWindow* editor) {
    MenuContext context;
    if (AppDelegate* delegate = AppDelegate::current()) {
        context = delegate->menuContext(editor);
    } else if (editor) {
        context.editor = editor->menuFacts();
    }
    context.textFocused = focusedTextField() != nullptr;
    return context;
}

MainMenu::MainMenu(QMenuBar* bar, std::function<EditorWindow*()> editor)
    : QObject(bar), bar_(bar), editor_(std::move(editor)) {
    const std::vector<std::string> barTitles = menuBarTitles();
    for (std::size_t index = 0; index < mainMenuLayout().size(); ++index) {
        const MenuSection& section = mainMenuLayout()[index];
        // Alt with the marked letter opens the menu from the keyboard.
        QMenu* menu = bar->addMenu(qs(barTitles[index]));
        menu->setObjectName(qs("menu-" + section.title));
        menus_[section.title] = menu;
        for (const MenuEntry& entry : section.entries) {
            switch (entry.kind) {
            case MenuEntry::Kind::separator: menu->addSeparator(); break;
            case MenuEntry::Kind::recentProjects: {
                QMenu* recent = menu->addMenu(qs(entry.title));
                recent->setObjectName("menu-Open Recent");
                menus_[entry.title] = recent;
                connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecent(recent); });
                fillRecent(recent);
                break;
            }
            case MenuEntry::Kind::command: {
                QAction* action = menu->addAction(qs(entry.title));
                const MenuCommand command = *entry.command;
                if (!entry.shortcut.empty()) {
                    action->setShortcut(QKeySequence(qs(entry.shortcut)));
                    // The window's own keys: a text field's Ctrl+C stays the field's.
                    action->setShortcutContext(Qt::WindowShortcut);
                }
                if (command == MenuCommand::toggleShowSelfInRecordings) action->setCheckable(true);
                if (command == MenuCommand::about) action->setMenuRole(QAction::AboutRole);
                if (command == MenuCommand::quit) action->setMenuRole(QAction::QuitRole);
                if (command == MenuCommand::showSettings) action->setMenuRole(QAction::PreferencesRole);
                connect(action, &QAction::triggered, this, [this, command] { run(command); });
                actions_[command] = action;
                break;
            }
            }
        }
        connect(menu, &QMenu::aboutToShow, this, [this] { validate(); });
        if (section.title == "Window") connect(menu, &QMenu::aboutToShow, this, [this, menu] { listWindows(menu); });
    }
    bar->setStyleSheet(QString("QMenuBar { background: %1; color: %2; border-bottom: 1px solid %3; }"
                               "QMenuBar::item:selected { background: %4; }")
                           .arg(Theme::surface.name(), Theme::textPrimary.name(QColor::HexArgb),
                                Theme::hairline.name(QColor::HexArgb), Theme::control.name()));
    validate();
}

QAction* MainMenu::action(MenuCommand command) const {
    const auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* MainMenu::menu(const std::string& title) const {
    const auto it = menus_.find(title);
    return it == menus_.end() ? nullptr : it->second;
}

void MainMenu::validate() {
    const MenuContext context = menuContextFor(editor_());
    for (const auto& [command, action] : actions_) {
        const MenuItemState state = validateMenuCommand(command, context);
        action->setEnabled(state.enabled);
        if (state.checked) action->setChecked(*state.checked);
        if (state.title) action->setText(qs(*state.title));
    }
    if (QAction* full = action(MenuCommand::toggleFullScreen))
        full->setText(bar_->window()->isFullScreen() ? "Exit Full Screen" : "Enter Full Screen");
}

void MainMenu::fillRecent(QMenu* menu) {
    menu->clear();
    AppDelegate* delegate = AppDelegate::current();
    if (delegate) {
        for (const auto& package : delegate->recentProjects().existing()) {
            QAction* item = menu->addAction(qs(package.stem().string()));
            item->setToolTip(qs(package.string()));
            connect(item, &QAction::triggered, this, [package] {
                if (AppDelegate* d = AppDelegate::current()) d->openRecent(package);
            });
        }
        if (!menu->isEmpty()) menu->addSeparator();
    }
    QAction* clear = menu->addAction("Clear Menu");
    clear->setEnabled(delegate && !delegate->recentProjects().projects().empty());
    connect(clear, &QAction::triggered, this, [] {
        if (AppDelegate* d = AppDelegate::current()) d->perform(MenuCommand::clearRecentProjects, nullptr);
    });
}

void MainMenu::listWindows(QMenu* menu) {
    for (QAction* item : windowItems_) {
        menu->removeAction(item);
        item->deleteLater();
    }
    windowItems_.clear();
    std::vector<QWidget*> windows;
    if (AppDelegate* delegate = AppDelegate::current()) {
        for (EditorWindow* editor : delegate->editorWindows()) windows.push_back(editor);
        if (delegate->settingsWindow() && delegate->settingsWindow()->isVisible()) windows.push_back(delegate->settingsWindow());
    } else if (EditorWindow* editor = editor_()) {
        windows.push_back(editor);
    }
    if (windows.empty()) return;
    windowItems_.push_back(menu->addSeparator());
    for (QWidget* window : windows) {
        QAction* item = menu->addAction(window->windowTitle());
        item->setCheckable(true);
        item->setChecked(window == bar_->window());
        QPointer<QWidget> target(window);
        connect(item, &QAction::triggered, this, [target] {
            if (!target) return;
            if (target->isMinimized()) target->showNormal();
            target->show();
            target->raise();
            target->activateWindow();
        });
        windowItems_.push_back(item);
    }
}

void MainMenu::run(MenuCommand command) {
    // A shortcut may arrive after the situation changed since the last check.
    const MenuContext context = menuContextFor(editor_());
    if (!validateMenuCommand(command, context).enabled) return;
    QWidget* window = bar_->window();
    EditorWindow* editor = editor_();
    QWidget* text = focusedTextField();
    switch (command) {
    case MenuCommand::closeWindow: window->close(); return;
    case MenuCommand::minimize: window->showMinimized(); return;
    case MenuCommand::zoom: window->isMaximized() ? window->showNormal() : window->showMaximized(); return;
    case MenuCommand::toggleFullScreen: window->isFullScreen() ? window->showNormal() : window->showFullScreen(); return;
    case MenuCommand::cut:
        if (text) QMetaObject::invokeMethod(text, "cut");
        return;
    case MenuCommand::paste:
        if (text) QMetaObject::invokeMethod(text, "paste");
        return;
    case MenuCommand::selectAll:
        if (text) QMetaObject::invokeMethod(text, "selectAll");
        return;
    case MenuCommand::copyFrameOrText:
        if (text) {
            QMetaObject::invokeMethod(text, "copy");
        } else if (editor) {
            editor->runMenuCommand(MenuCommand::copyFrame);
        }
        return;
    default: break;
    }
    if (needsEditor(command)) {
        if (editor) editor->runMenuCommand(command);
        validate();
        return;
    }
    if (AppDelegate* delegate = AppDelegate::current()) delegate->perform(command, window);
    validate();
}

}  // namespace qm
