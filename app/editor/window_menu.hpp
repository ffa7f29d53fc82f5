#pragma once
// The main menu as an editor window knows it: the commands of the program's menus, what the
// menus' rules need to know of the window's project, and the menu a window is handed for its
// menu bar. The program's menus themselves (their layout, rules and the tray's) are made by
// the shell.
#include <optional>
#include <string>

class QAction;
class QMenu;

namespace qm {

enum class MenuCommand {
    // The application.
    about,
    showSettings,
    quit,
    // File.
    newRecording,
    toggleShowSelfInRecordings,
    openProject,
    clearRecentProjects,
    showPreviousProjects,
    importVideo,
    openSample,
    closeWindow,
    saveProject,
    saveProjectAs,
    moveProjectToTrash,
    // Edit.
    undoEdit,
    redoEdit,
    cut,
    copyFrameOrText,
    paste,
    selectAll,
    copyFrame,
    deleteSelection,
    // Tools.
    showTighten,
    showRedact,
    frameZooms,
    toggleDirectCursor,
    numberClicks,
    writeChapters,
    showRetake,
    undoRetake,
    // Playback.
    togglePlay,
    cutAtPlayhead,
    // Export.
    exportVideo,
    exportClipboard,
    extractRaw,
    exportTranscript,
    exportGuide,
    // View.
    showCommandMenu,
    showShortcuts,
    toggleFullScreen,
    // Window.
    minimize,
    zoom,
    // The recording in progress (tray menu).
    finishRecording,
    togglePause,
    restartRecording,
};

// What the rules need to know of the project in the window in front.
struct EditorMenuFacts {
    bool hasTranscript = false;
    bool hasRetakeBackup = false;
    bool hasClickedElements = false;
    bool hasCursorEvents = false;
    // Every clip draws the cursor on direct paths (also true without clips).
    bool allClipsDirect = false;
    bool canUndo = false;
    bool canRedo = false;
    std::optional<std::string> undoName;
    std::optional<std::string> redoName;
};

// The main menu in one window's menu bar.
class WindowMenu {
public:
    virtual ~WindowMenu() = default;
    virtual QAction* action(MenuCommand command) const = 0;
    virtual QMenu* menu(const std::string& title) const = 0;
    // Applies the menus' rules to every item now.
    virtual void validate() = 0;
};

}  // namespace qm
