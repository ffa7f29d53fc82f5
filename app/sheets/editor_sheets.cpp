#include "app/sheets/editor_sheets.hpp"

#include <QDialog>

#include "app/editor/editor_window.hpp"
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
QDialog* makeEditorSheet(const std::string& key, EditorWindow& window) {
    (void)window;

    // -- export and clipboard ------------------------------------------------------------
    if (key == "export") return new ExportSheet(window.document().shared_from_this(), false, &window);
    // ------------------------------------------------------------------------------------
    if (key == "clipboard") return new ExportSheet(window.document().shared_from_this(), true, &window);

    // -- shortcuts -----------------------------------------------------------------------
    if (key == "shortcuts")
        return new ShortcutsSheet(commandCatalog(window.document(), windowCommandHooks(window)), AppSettings::shared(),
                                  &window);

    // -- palette -------------------------------------------------------------------------
    if (key == "palette")
        return new CommandPalette(window.document().shared_from_this(), windowCommandHooks(window), &window);

    // -- guide ---------------------------------------------------------------------------
    if (key == "guide") return new GuideSheet(window.document().shared_from_this(), &window);

    // -- crop ----------------------------------------------------------------------------
    if (key == "crop") return new CropSheet(window.document(), &window);

    // -- transcript ----------------------------------------------------------------------
    if (key == "transcript") return new TranscriptSheet(window.document(), &window);

    // -- tighten -------------------------------------------------------------------------
    if (key == "tighten") return new TightenSheet(window.document(), &window);

    // -- redact --------------------------------------------------------------------------
    if (key == "redact") return new RedactSheet(window.document(), &window);

    // -- retake --------------------------------------------------------------------------
    if (key == "retake") return new RetakeSheet(window);

    return nullptr;
}

}  // namespace qm
