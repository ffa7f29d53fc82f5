#include "app/shell/own_windows.hpp"

#include <QApplication>
#include <QWidget>

#include "app/controls/floating_panel.hpp"

namespace qm {

std::set<std::uint32_t> ownControlWindowNumbers() {
    std::set<std::uint32_t> numbers;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !dynamic_cast<FloatingPanel*>(widget)) continue;
        const auto id = static_cast<std::uint64_t>(widget->winId());
        if (id > 0 && id <= UINT32_MAX) numbers.insert(static_cast<std::uint32_t>(id));
    }
    return numbers;
}

}  // namespace qm
