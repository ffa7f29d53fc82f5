#pragma once
// The program's look for message boxes: the question in bold at a width where a paragraph of
// explanation reads as a paragraph, not a narrow column, and symbols from the icon set.
#include <QString>

#include <optional>

#include "app/look/icons.hpp"

class QMessageBox;

namespace qm {

// The window title of an alert that has only a message: its first sentence without the full
// stop when that is short enough for a title bar, else "Something went wrong".
QString alertTitle(const QString& message);

// Call after the texts are set. `icon`, when given, stands left of the texts, in the accent
// for a question and in yellow for a warning.
void styleAlert(QMessageBox& box, std::optional<Icon> icon = std::nullopt);

}  // namespace qm
