#include "app/look/alerts.hpp"

#include <QMessageBox>

#include "app/look/theme.hpp"

namespace qm {

QString alertTitle(const QString& message) {
    constexpr int longest = 60;
    const qsizetype stop = message.indexOf(QStringLiteral(". "));
    QString first = (stop < 0 ? message : message.left(stop)).trimmed();
    if (first.endsWith('.')) first.chop(1);
    if (first.isEmpty() || first.size() > longest) return QStringLiteral("Something went wrong");
    return first;
}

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
