#include "app/look/alerts.hpp"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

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
    // The message label gets no minimum width of its own: the box wraps a message that is
    // wider than it would be unwrapped only while the label's minimum is its text's width, and
    // a fixed minimum would leave a long message on one line, cut off at that width.
    box.setStyleSheet(
        "QLabel#qt_msgbox_label { font-size: 14px; font-weight: 600; }"
        "QLabel#qt_msgbox_informativelabel { font-size: 13px; min-width: 400px; }");
    if (icon) {
        const QColor colour = *icon == Icon::warning ? QColor(255, 214, 10) : Theme::accent;
        box.setIconPixmap(iconPixmap(*icon, 36, colour));  // lays the box out anew
    }
    // The width for the texts, as a row of its own under everything the box holds.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(400, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

}  // namespace qm
