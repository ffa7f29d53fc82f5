#pragma once
// A mouse wheel turned over a drop-down, slider or number box that the user has not clicked
// into scrolls the page around it instead of changing the value under the pointer.
#include <QObject>

namespace qm {

class WheelGuard : public QObject {
public:
    using QObject::QObject;

    // Installs one guard on the whole application (its parent is the application).
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qm
