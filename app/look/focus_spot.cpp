#include "app/look/focus_spot.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <vector>

namespace qm {

namespace {

// The panel's controls that Tab reaches, in the order it reaches them.
std::vector<QWidget*> tabOrder(const QWidget* panel) {
    std::vector<QWidget*> out;
    QWidget* w = panel->nextInFocusChain();
    for (int guard = 0; w && w != panel && guard < 10000; ++guard, w = w->nextInFocusChain())
        if (panel->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(panel) && w->isEnabled())
            out.push_back(w);
    return out;
}

FocusSpot spotOf(const QWidget* w, int index) {
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    return {QString::fromLatin1(w->metaObject()->className()), w->objectName(),
            button ? button->text() : w->accessibleName(), index};
}

bool same(const FocusSpot& a, const FocusSpot& b) { return a.kind == b.kind && a.name == b.name && a.text == b.text; }

}  // namespace

std::optional<FocusSpot> focusSpotIn(const QWidget* panel) {
    QWidget* focused = QApplication::focusWidget();
    if (!panel || !focused || !panel->isAncestorOf(focused)) return std::nullopt;
    const std::vector<QWidget*> order = tabOrder(panel);
    int index = -1;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == focused) index = static_cast<int>(i);
    return spotOf(focused, index);
}

void restoreFocusSpot(QWidget* panel, const FocusSpot& spot) {
    const std::vector<QWidget*> order = tabOrder(panel);
    QWidget* chosen = nullptr;
    for (std::size_t i = 0; i < order.size() && !chosen; ++i)
        if (same(spotOf(order[i], static_cast<int>(i)), spot)) chosen = order[i];
    if (!chosen && spot.index >= 0 && !order.empty())
        chosen = order[std::min(order.size() - 1, static_cast<std::size_t>(spot.index))];
    if (chosen) chosen->setFocus(Qt::TabFocusReason);
}

}  // namespace qm
