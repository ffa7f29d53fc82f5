#include "app/look/confirm_delete.hpp"

#include <QMessageBox>
#include <QPushButton>

#include "app/look/alerts.hpp"

namespace qm {

bool confirmDelete(QWidget* parent, const QString& kind, const QString& name) {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Delete %1").arg(kind));
    box.setIcon(QMessageBox::NoIcon);
    box.setText(QStringLiteral("Delete the %1 \u201C%2\u201D?").arg(kind, name));
    box.setInformativeText("This can\u2019t be undone.");
    styleAlert(box, Icon::warning);
    auto* remove = box.addButton("Delete", QMessageBox::DestructiveRole);
    auto* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.exec();
    return box.clickedButton() == remove;
}

}  // namespace qm
