#include "app/sheets/editor_sheets.hpp"

#include <QDialog>

#include "app/editor/editor_window.hpp"
#include "app/sheets/crop_sheet.hpp"
#include "app/sheets/redact_sheet.hpp"
#include "app/sheets/tighten_sheet.hpp"
#include "app/sheets/transcript_sheet.hpp"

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
    if (key == "crop") return new CropSheet(window.document(), &window);

    // -- transcript ----------------------------------------------------------------------
    if (key == "transcript") return new TranscriptSheet(window.document(), &window);

    // -- tighten -------------------------------------------------------------------------
    if (key == "tighten") return new TightenSheet(window.document(), &window);

    // -- redact --------------------------------------------------------------------------
    if (key == "redact") return new RedactSheet(window.document(), &window);

    // -- retake --------------------------------------------------------------------------
    if (key == "retake") return nullptr;

    return nullptr;
}

}  // namespace qm
