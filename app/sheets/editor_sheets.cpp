#include "app/sheets/editor_sheets.hpp"

#include <QDialog>

#include "app/editor/editor_window.hpp"
#include "app/sheets/retake_sheet.hpp"

namespace qm {

// One block per sheet, each kept apart from its neighbours.
QDialog* makeEditorSheet(const std::string& key, EditorWindow& window) {
    (void)window;

    // -- export and clipboard ------------------------------------------------------------
    if (key == "export") return nullptr;
    // ------------------------------------------------------------------------------------
    if (key == "clipboard") return nullptr;

    // -- shortcuts -----------------------------------------------------------------------
    if (key == "shortcuts") return nullptr;

    // -- palette -------------------------------------------------------------------------
    if (key == "palette") return nullptr;

    // -- guide ---------------------------------------------------------------------------
    if (key == "guide") return nullptr;

    // -- crop ----------------------------------------------------------------------------
    if (key == "crop") return nullptr;

    // -- transcript ----------------------------------------------------------------------
    if (key == "transcript") return nullptr;

    // -- tighten -------------------------------------------------------------------------
    if (key == "tighten") return nullptr;

    // -- redact --------------------------------------------------------------------------
    if (key == "redact") return nullptr;

    // -- retake --------------------------------------------------------------------------
    if (key == "retake") return new RetakeSheet(window);

    return nullptr;
}

}  // namespace qm
