#pragma once
// The editor's task sheets, one table of them. The window opens a sheet while the document's
// flag for it is set and clears the flag when the sheet closes.
#include <array>
#include <functional>
#include <memory>

#include "editor/editor_document.hpp"

class QDialog;
class QWidget;

namespace qm {

class AppSettings;
class PresetStore;
class PreviewEngine;
class ProjectPackage;
struct TimeRange;

// What a sheet is handed by the editor window it opens over.
struct SheetHost {
    // The window: the parent of the sheet.
    QWidget* window = nullptr;
    std::shared_ptr<EditorDocument> document;
    PreviewEngine* preview = nullptr;
    // Lets the AI service place the project's zooms.
    std::function<void()> runAIMagic;
    // Records a source range of the package's recording again; none: the retake sheet records nothing.
    std::function<void(const ProjectPackage&, const TimeRange&)> startRetake;
    // The program's settings (the shortcuts sheet's bindings) and its presets (commands of
    // the palette); required.
    AppSettings* settings = nullptr;
    const PresetStore* presets = nullptr;
};

enum class SheetKind { exportFile, clipboard, shortcuts, crop, transcript, tighten, redact, retake, guide, palette };

struct EditorSheetEntry {
    SheetKind kind;
    const char* key;  // names the sheet's dialog "sheet-<key>"
    EditorDocument::Flag flag;
};

// Every sheet, in the order the window looks at their flags.
inline constexpr std::array<EditorSheetEntry, 10> editorSheets{{
    {SheetKind::exportFile, "export", EditorDocument::Flag::showExport},
    {SheetKind::clipboard, "clipboard", EditorDocument::Flag::exportToClipboardRequested},
    {SheetKind::shortcuts, "shortcuts", EditorDocument::Flag::showShortcuts},
    {SheetKind::crop, "crop", EditorDocument::Flag::showCrop},
    {SheetKind::transcript, "transcript", EditorDocument::Flag::showTranscript},
    {SheetKind::tighten, "tighten", EditorDocument::Flag::showTighten},
    {SheetKind::redact, "redact", EditorDocument::Flag::showRedact},
    {SheetKind::retake, "retake", EditorDocument::Flag::showRetake},
    {SheetKind::guide, "guide", EditorDocument::Flag::showGuide},
    {SheetKind::palette, "palette", EditorDocument::Flag::showCommandMenu},
}};

// A new sheet of the kind over the host's window, not yet shown.
QDialog* makeEditorSheet(SheetKind kind, const SheetHost& host);

}  // namespace qm
