#include "app/shell/menu_commands.hpp"

#include <cctype>

namespace qm {

namespace {

using C = MenuCommand;
using State = AppCoordinator::State;

MenuEntry item(std::string title, MenuCommand command, std::string shortcut = {}) {
    return MenuEntry::item(std::move(title), command, std::move(shortcut));
}
MenuEntry separator() { return MenuEntry::separator(); }

bool isTaking(State state) { return state == State::recording || state == State::paused; }

}  // namespace

const std::vector<MenuSection>& mainMenuLayout() {
    static const std::vector<MenuSection> layout = {
        // As Linux programs lay it out: Quit ends the File menu, Settings the Edit menu, and
        // About is under Help.
        {"File",
         {item("New Recording", C::newRecording, "Ctrl+N"),
          item("Show Quillmere in Recordings", C::toggleShowSelfInRecordings), separator(),
          item("Open…", C::openProject, "Ctrl+O"), MenuEntry::recent(),
          item("Show Previous Projects", C::showPreviousProjects), separator(),
          item("Create Project from Video…", C::importVideo), item("Open Sample Project", C::openSample), separator(),
          item("Close", C::closeWindow, "Ctrl+W"), item("Save", C::saveProject, "Ctrl+S"),
          item("Save As…", C::saveProjectAs, "Ctrl+Shift+S"), separator(),
          item("Move to Trash…", C::moveProjectToTrash), separator(), item("Quit", C::quit, "Ctrl+Q")}},
        {"Edit",
         {item("Undo", C::undoEdit, "Ctrl+Z"), item("Redo", C::redoEdit, "Ctrl+Shift+Z"), separator(),
          item("Cut", C::cut, "Ctrl+X"), item("Copy", C::copyFrameOrText, "Ctrl+C"), item("Paste", C::paste, "Ctrl+V"),
          item("Select All", C::selectAll, "Ctrl+A"), separator(), item("Copy Frame", C::copyFrame, "Ctrl+Shift+C"),
          item("Delete", C::deleteSelection), separator(), item("Settings…", C::showSettings, "Ctrl+,")}},
        {"Tools",
         {item("Tighten Dead Time…", C::showTighten), item("Hide Secrets on Screen…", C::showRedact),
          item("Frame Zooms to Clicked Controls", C::frameZooms),
          item("Direct Cursor Paths Everywhere", C::toggleDirectCursor), item("Number Every Click", C::numberClicks),
          separator(), item("Write Chapters, Title and Summary", C::writeChapters), separator(),
          item("Retake a Part…", C::showRetake, "Ctrl+Shift+R"), item("Undo Retake…", C::undoRetake)}},
        {"Playback", {item("Play / Pause", C::togglePlay), item("Cut at Playhead", C::cutAtPlayhead)}},
        {"Export",
         {item("Export…", C::exportVideo, "Ctrl+E"), item("Copy to Clipboard", C::exportClipboard, "Ctrl+Shift+E"),
          separator(), item("Extract Raw Recording Files…", C::extractRaw),
          item("Export Transcript (SRT)…", C::exportTranscript),
          item("Export Step-by-Step Guide…", C::exportGuide, "Ctrl+Shift+G")}},
        {"View",
         {item("Command Menu", C::showCommandMenu, "Ctrl+K"), item("Keyboard Shortcuts", C::showShortcuts, "Ctrl+/"),
          separator(), item("Enter Full Screen", C::toggleFullScreen, "F11")}},
        {"Window", {item("Minimize", C::minimize, "Ctrl+M"), item("Maximize", C::zoom)}},
        {"Help", {item("About Quillmere", C::about)}},
    };
    return layout;
}

std::vector<std::string> menuBarTitles() {
    std::vector<std::string> titles;
    std::string taken;
    for (const MenuSection& section : mainMenuLayout()) {
        std::string title = section.title;
        for (std::size_t i = 0; i < title.size(); ++i) {
            const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
            if (!std::isalpha(static_cast<unsigned char>(letter)) || taken.find(letter) != std::string::npos) continue;
            taken += letter;
            title.insert(i, "&");
            break;
        }
        titles.push_back(std::move(title));
    }
    return titles;
}

bool needsEditor(MenuCommand command) {
    switch (command) {
    case C::saveProject:
    case C::saveProjectAs:
    case C::moveProjectToTrash:
    case C::undoEdit:
    case C::redoEdit:
    case C::copyFrame:
    case C::deleteSelection:
    case C::showTighten:
    case C::showRedact:
    case C::frameZooms:
    case C::toggleDirectCursor:
    case C::numberClicks:
    case C::writeChapters:
    case C::showRetake:
    case C::undoRetake:
    case C::togglePlay:
    case C::cutAtPlayhead:
    case C::exportVideo:
    case C::exportClipboard:
    case C::extractRaw:
    case C::exportTranscript:
    case C::exportGuide:
    case C::showCommandMenu:
    case C::showShortcuts: return true;
    default: return false;
    }
}

bool needsCoordinator(MenuCommand command) {
    switch (command) {
    case C::showSettings:
    case C::quit:
    case C::openProject:
    case C::clearRecentProjects:
    case C::openSample:
    case C::newRecording:
    case C::toggleShowSelfInRecordings:
    case C::showPreviousProjects:
    case C::importVideo:
    case C::finishRecording:
    case C::togglePause:
    case C::restartRecording: return true;
    default: return false;
    }
}

MenuItemState validateMenuCommand(MenuCommand command, const MenuContext& context) {
    MenuItemState result;
    if (needsCoordinator(command) && !context.state) result.enabled = false;
    const EditorMenuFacts* editor = context.editor ? &*context.editor : nullptr;
    if (needsEditor(command) && !editor) result.enabled = false;
    switch (command) {
    case C::toggleShowSelfInRecordings:
        result.checked = context.showSelfInRecordings;
        if (context.state) result.enabled = *context.state == State::idle || *context.state == State::picking;
        break;
    case C::exportTranscript: result.enabled = editor && editor->hasTranscript; break;
    case C::undoRetake: result.enabled = editor && editor->hasRetakeBackup; break;
    case C::frameZooms: result.enabled = editor && editor->hasClickedElements; break;
    case C::toggleDirectCursor:
        if (editor) {
            result.title = editor->allClipsDirect ? "Use Recorded Cursor Paths" : "Direct Cursor Paths Everywhere";
            result.enabled = editor->hasCursorEvents;
        }
        break;
    case C::undoEdit:
        if (editor) {
            result.enabled = editor->canUndo;
            result.title = editor->canUndo && editor->undoName ? "Undo " + *editor->undoName : "Undo";
        }
        break;
    case C::redoEdit:
        if (editor) {
            result.enabled = editor->canRedo;
            result.title = editor->canRedo && editor->redoName ? "Redo " + *editor->redoName : "Redo";
        }
        break;
    case C::copyFrameOrText: result.enabled = editor || context.textFocused; break;
    case C::finishRecording:
    case C::togglePause:
    case C::restartRecording: result.enabled = context.state && isTaking(*context.state); break;
    default: break;
    }
    return result;
}

StatusIconLook statusIconFor(AppCoordinator::State state) {
    switch (state) {
    case State::finalizing: return {StatusIcon::hourglass, true};
    case State::paused: return {StatusIcon::pause, true};
    case State::recording: return {StatusIcon::stop, false};
    case State::idle:
    case State::picking:
    case State::countdown: return {StatusIcon::glyph, true};
    }
    return {};
}

StatusClick statusClickFor(AppCoordinator::State state, bool rightClick) {
    return isTaking(state) && !rightClick ? StatusClick::finishRecording : StatusClick::openMenu;
}

std::vector<MenuEntry> statusMenuEntries(AppCoordinator::State state) {
    std::vector<MenuEntry> entries;
    if (isTaking(state)) {
        entries = {item("Finish Recording", C::finishRecording),
                   item(state == State::paused ? "Resume" : "Pause", C::togglePause),
                   item("Restart", C::restartRecording)};
    } else {
        entries = {item("New Recording", C::newRecording),
                   item("Show Quillmere in Recordings", C::toggleShowSelfInRecordings),
                   separator(),
                   item("Open…", C::openProject),
                   item("Show Previous Projects", C::showPreviousProjects),
                   separator(),
                   item("Settings…", C::showSettings)};
    }
    entries.push_back(separator());
    entries.push_back(item("Quit Quillmere", C::quit));
    return entries;
}

}  // namespace qm
