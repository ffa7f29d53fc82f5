#pragma once
// The editor's task sheets by key ("export", "clipboard", "shortcuts", "crop", "transcript",
// "tighten", "redact", "retake", "guide", "palette"). The window opens the sheet of a key while
// the document's flag for it is set and clears the flag when the sheet closes.
#include <string>

class QDialog;

namespace qm {

class EditorWindow;

// A new sheet for `key` over `window`, not yet shown; nullptr for a key without a sheet of its
// own, where the window shows a plain explanatory stand-in.
QDialog* makeEditorSheet(const std::string& key, EditorWindow& window);

}  // namespace qm
