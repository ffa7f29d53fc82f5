#include "app/look/alerts.hpp"

#include <QMessageBox>

#include "app/shell/theme.hpp"

namespace qm {

void styleAlert(QMessageBox& box, std::optional<Icon> icon) {
    box.setStyleSheet(
        "QLabel#qt_msgbox_label { font-size: 14px; font-weight: 600; min-width: 400px; }"
        "QLabel#qt_msgbox_informativelabel { font-size: 13px; min-width: 400px; }");
    if (icon) {
        const QColor colour = *icon == Icon::warning ? QColor(255, 214, 10) : Theme::accent;
        box.setIconPixmap(iconPixmap(*icon, 36, colour));
    }
}

}  // namespace qm
