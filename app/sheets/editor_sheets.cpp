#include "app/sheets/editor_sheets.hpp"

#include <QDialog>

#include "app/sheets/crop_sheet.hpp"
#include "app/sheets/export_sheet.hpp"
#include "app/sheets/guide_sheet.hpp"
#include "app/sheets/palette_sheet.hpp"
#include "app/sheets/redact_sheet.hpp"
#include "app/sheets/retake_sheet.hpp"
#include "app/sheets/shortcuts_sheet.hpp"
#include "app/sheets/tighten_sheet.hpp"
#include "app/sheets/transcript_sheet.hpp"
#include "core/settings/app_settings.hpp"
#include "editor/editor_document.hpp"

namespace qm {

// One block per sheet, each kept apart from its neighbours.
QDialog* makeEditorSheet(const std::string& key, const SheetHost& host) {
    QWidget* window = host.window;
    EditorDocument& document = *host.document;

    // -- export and clipboard ------------------------------------------------------------
    if (key == "export") return new ExportSheet(host.document, false, window);
    // ------------------------------------------------------------------------------------
    if (key == "clipboard") return new ExportSheet(host.document, true, window);

    // -- shortcuts -----------------------------------------------------------------------
    if (key == "shortcuts")
        return new ShortcutsSheet(commandCatalog(document, windowCommandHooks(host)), *host.settings, window);

    // -- palette -------------------------------------------------------------------------
    if (key == "palette")
        return new CommandPalette(host.document, windowCommandHooks(host), window);

    // -- guide ---------------------------------------------------------------------------
    if (key == "guide") return new GuideSheet(host.document, window);

    // -- crop ----------------------------------------------------------------------------
    if (key == "crop") return new CropSheet(document, window);

    // -- transcript ----------------------------------------------------------------------
    if (key == "transcript") return new TranscriptSheet(document, window);

    // -- tighten -------------------------------------------------------------------------
    if (key == "tighten") return new TightenSheet(document, window);

    // -- redact --------------------------------------------------------------------------
    if (key == "redact") return new RedactSheet(document, window);

    // -- retake --------------------------------------------------------------------------
    if (key == "retake") return new RetakeSheet(host);

    return nullptr;
}

}  // namespace qm
