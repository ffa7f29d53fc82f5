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

namespace qm {

QDialog* makeEditorSheet(SheetKind kind, const SheetHost& host) {
    QWidget* window = host.window;
    EditorDocument& document = *host.document;
    switch (kind) {
    case SheetKind::exportFile: return new ExportSheet(host.document, false, window);
    case SheetKind::clipboard: return new ExportSheet(host.document, true, window);
    case SheetKind::shortcuts:
        return new ShortcutsSheet(commandCatalog(document, windowCommandHooks(host)), *host.settings, window);
    case SheetKind::palette: return new CommandPalette(host.document, windowCommandHooks(host), window);
    case SheetKind::guide: return new GuideSheet(host.document, window);
    case SheetKind::crop: return new CropSheet(document, window);
    case SheetKind::transcript: return new TranscriptSheet(document, window);
    case SheetKind::tighten: return new TightenSheet(document, window);
    case SheetKind::redact: return new RedactSheet(document, window);
    case SheetKind::retake: return new RetakeSheet(host);
    }
    return nullptr;
}

}  // namespace qm
