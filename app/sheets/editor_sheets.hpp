#pragma once
// The editor's task sheets by key ("export", "clipboard", "shortcuts", "crop", "transcript",
// "tighten", "redact", "retake", "guide", "palette"). The window opens the sheet of a key while
// the document's flag for it is set and clears the flag when the sheet closes.
#include <functional>
#include <memory>
#include <string>

class QDialog;
class QWidget;

namespace qm {

class AppSettings;
class EditorDocument;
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

// A new sheet for `key` over the host's window, not yet shown; nullptr for a key without a
// sheet of its own, where the window shows a plain explanatory stand-in.
QDialog* makeEditorSheet(const std::string& key, const SheetHost& host);

}  // namespace qm
