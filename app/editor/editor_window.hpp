#pragma once
// One open project's window: the top bar over the inspector and the live preview, the
// timeline toolbar and the timeline under them, the notice banner over everything, the
// menu bar with the editor's commands, the single-key commands, the task sheets, and the
// keep-or-trash question when an unkept recording is closed.
#include <QMainWindow>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/editor/editor_keys.hpp"
#include "app/sheets/editor_sheets.hpp"
#include "app/editor/project_opener.hpp"
#include "app/shell/menu_commands.hpp"

class QAction;
class QDialog;

namespace qm {

class AIMagicCommand;
class DocumentAIMagic;
class EditorDesktop;
class EditorDocument;
class EditorTopBar;
class InspectorView;
class LaunchSwitches;
class MainMenu;
class NoticeBanner;
class PreviewEngine;
class PreviewStage;
class TimelineWidget;
class TimelineToolbar;

class EditorWindow : public QMainWindow, public OpenEditor {
public:
    // Opens the package; throws the document's error when it cannot be opened. The window
    // is not shown. `desktop` replaces the clipboard, Trash and file manager of the system.
    EditorWindow(const std::filesystem::path& package, ProjectOpening& opener, const LaunchSwitches& switches,
                 std::shared_ptr<EditorDesktop> desktop = nullptr);
    ~EditorWindow() override;

    // ---- OpenEditor -----------------------------------------------------------------------
    std::filesystem::path packagePath() const override;
    void present(bool behind) override;
    void setNotice(const std::string& text) override;
    bool isActiveWindow() const override;

    EditorDocument& document() { return *document_; }
    PreviewEngine& preview() { return *preview_; }
    PreviewStage* stage() const { return stage_; }
    TimelineToolbar* toolbar() const { return toolbar_; }
    TimelineWidget* timeline() const { return timeline_; }
    QAction* undoAction() const { return undoAction_; }
    MainMenu* mainMenu() const { return mainMenu_; }
    NoticeBanner* noticeBanner() const { return banner_; }
    // What the task sheets are handed: this window, its document and preview, its commands.
    SheetHost sheetHost();

    // What the menus' rules need to know of this project.
    EditorMenuFacts menuFacts() const;
    // Runs a project command of the main menu.
    void runMenuCommand(MenuCommand command);

    // Runs the command of a key; true when the key was used.
    bool runKeyCommand(EditorKeyCommand command);
    // Asks, moves the package to the Trash and closes the window.
    void moveProjectToTrash();
    // Sets the flag of a sheet by its switch name ("tighten", "redact", "retake", "guide",
    // "export"); other names do nothing.
    void openSheet(const std::string& name);
    // Closes without the keep-or-trash question.
    void closeQuietly();
    // Lets the AI service place the project's zooms (asks for consent the first time).
    void runAIMagic();
    // Applies the command line's editor switches: at opening, and when a later launch names
    // this project again.
    void applyLaunchSwitches(const LaunchSwitches& switches);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void documentChanged();
    void previewChanged(int change);
    void showSheets();
    void cleanUp();
    bool anyOverlayOpen() const;
    // The timeline's height follows how many optional rows are shown.
    void fitTimelineHeight();

    ProjectOpening& opener_;
    std::shared_ptr<EditorDocument> document_;
    PreviewEngine* preview_ = nullptr;
    EditorTopBar* topBar_ = nullptr;
    InspectorView* inspector_ = nullptr;
    PreviewStage* stage_ = nullptr;
    TimelineToolbar* toolbar_ = nullptr;
    TimelineWidget* timeline_ = nullptr;
    NoticeBanner* banner_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    MainMenu* mainMenu_ = nullptr;
    std::map<std::string, QDialog*> sheets_;
    std::unique_ptr<DocumentAIMagic> aiDocument_;
    std::unique_ptr<AIMagicCommand> aiMagic_;
    bool quiet_ = false;
    bool cleanedUp_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
