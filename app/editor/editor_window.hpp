#pragma once
// One open project's window: the top bar over the inspector and the live preview, the
// timeline toolbar and the timeline under them, the notice banner over everything, the
// menu bar with the editor's commands, the single-key commands, the task sheets, and the
// keep-or-trash question when an unkept recording is closed.
#include <QMainWindow>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/editor/editor_keys.hpp"
#include "app/editor/project_opener.hpp"
#include "app/editor/window_menu.hpp"
#include "app/sheets/editor_sheets.hpp"
#include "ai/ai_service_client.hpp"

class QAction;
class QDialog;
class QMenuBar;

namespace qm {

class AIMagicCommand;
class AppSettings;
class BrandKitStore;
class PresetStore;
class DocumentAIMagic;
class EditorDesktop;
class EditorDocument;
class EditorTopBar;
class InspectorView;
class NoticeBanner;
class PreviewEngine;
class PreviewStage;
class TimelineWidget;
class TimelineToolbar;

class EditorWindow;

// What a window shows first, as a launch asks: a tab, a sheet, a time, a selected zoom or
// callout, and a project seeded with one of every feature (for checks and screenshots).
struct EditorStartView {
    std::optional<std::string> tab;
    std::optional<std::string> sheet;
    std::optional<double> seek;
    // "lens" or another zoom style: the first zoom is selected with that style.
    std::optional<std::string> selectZoom;
    bool selectCallout = false;
    bool seedFeatures = false;
};

// The program's services an editor window and its parts use, built once by the shell.
struct EditorWindowServices {
    AppSettings* settings = nullptr;
    PresetStore* presets = nullptr;
    BrandKitStore* brandKits = nullptr;
    // The AI service as this computer reaches it, stopping when the check answers true.
    std::function<AIServiceEnvironment(CancellationCheck)> aiEnvironment;
};

// What the program hands each editor window.
struct EditorWindowHooks {
    // Puts the program's main menu into the window's menu bar; `editor` answers the window
    // while it is open. None: the window has no main menu.
    std::function<WindowMenu*(QMenuBar* bar, std::function<EditorWindow*()> editor)> addMainMenu;
    // Records a source range of the package's recording again; none: the retake sheet's
    // "Record" does nothing.
    std::function<void(const ProjectPackage&, const TimeRange&)> startRetake;
    // Puts the recording from before the last retake back through the running recorder and
    // reopens the project; none, or false: the window does it itself.
    std::function<bool(const ProjectPackage&)> undoRetake;
    // Required: the window refuses to open without its settings and stores.
    EditorWindowServices services;
};

class EditorWindow : public QMainWindow, public OpenEditor {
public:
    // Opens the package; throws the document's error when it cannot be opened. The window
    // is not shown. `desktop` replaces the clipboard, Trash and file manager of the system.
    EditorWindow(const std::filesystem::path& package, ProjectOpening& opener, const EditorStartView& start,
                 std::shared_ptr<EditorDesktop> desktop = nullptr, EditorWindowHooks hooks = {});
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
    WindowMenu* mainMenu() const { return mainMenu_; }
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
    // Shows what a launch asks: at opening, and when a later launch names this project again.
    void applyStartView(const EditorStartView& start);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void documentChanged();
    void previewChanged(int change);
    void hangSheet(QWidget* sheet) const;
    void showSheets();
    void cleanUp();
    // Asks, after a failed save, whether to close anyway; true when the person chooses to.
    bool closeWithoutSaving();
    // Once the window manager has framed the window (it is asked again for a second), keeps
    // the framed window whole on its screen's free area.
    void fitOnScreenWhenFramed(int tries);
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
    WindowMenu* mainMenu_ = nullptr;
    EditorWindowHooks hooks_;
    std::optional<int> sheetTop_;  // the top of the sheets' frames, once one has been shown
    std::map<SheetKind, QDialog*> sheets_;
    std::unique_ptr<DocumentAIMagic> aiDocument_;
    std::unique_ptr<AIMagicCommand> aiMagic_;
    bool quiet_ = false;
    bool shownOnce_ = false;
    QSize shownSize_;
    bool cleanedUp_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
