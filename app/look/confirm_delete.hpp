#pragma once
// The question asked before a saved thing (a preset, a brand kit) is deleted for good.
#include <QString>

class QWidget;

namespace qm {

// "Delete the preset “Talks”?" with Delete and Cancel; true when the user chose Delete.
bool confirmDelete(QWidget* parent, const QString& kind, const QString& name);

}  // namespace qm
