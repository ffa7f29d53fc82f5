#include "app/look/accessible_roles.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>

namespace qm {

namespace {

const char* const roleProperty = "qmAccessibleRole";

// A button's text without its mnemonic markers ("&Export" reads "Export", "&&" one "&").
QString withoutMnemonics(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

QAccessible::Role toolkitRole(AccessibleRole role) {
    switch (role) {
    case AccessibleRole::pageTab: return QAccessible::PageTab;
    case AccessibleRole::pageTabList: return QAccessible::PageTabList;
    case AccessibleRole::radioButton: return QAccessible::RadioButton;
    }
    return QAccessible::Button;
}

// A button under another role: named by its accessible name, its text or else its tooltip;
// checked (a page tab: selected) as the button is; pressed by the screen reader's action.
class RoleButton : public QAccessibleWidget {
public:
    RoleButton(QAbstractButton* button, AccessibleRole role)
        : QAccessibleWidget(button, toolkitRole(role)), role_(role) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            QString name = widget()->accessibleName();
            if (name.isEmpty()) name = withoutMnemonics(button()->text());
            if (name.isEmpty()) name = widget()->toolTip();
            return name;
        }
        if (kind == QAccessible::Description) {
            const QString tip = widget()->toolTip();
            return widget()->accessibleDescription().isEmpty() && tip != text(QAccessible::Name)
                       ? tip
                       : widget()->accessibleDescription();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (role_ == AccessibleRole::pageTab) {
            state.selectable = true;
            state.selected = button()->isChecked();
        } else {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && button()->isEnabled()) button()->click();
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    AccessibleRole role_;
};

QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    const QVariant value = widget->property(roleProperty);
    if (!value.isValid()) return nullptr;
    const auto role = static_cast<AccessibleRole>(value.toInt());
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && role != AccessibleRole::pageTabList)
        return new RoleButton(button, role);
    return new QAccessibleWidget(widget, toolkitRole(role));
}

}  // namespace

void setAccessibleRole(QWidget* widget, AccessibleRole role) {
    // The factory is asked before the toolkit's own, for every object the bus wants to show.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(roleProperty, static_cast<int>(role));
    // An interface the bus made before (a text set earlier announces itself) is made again.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        made && made->role() != toolkitRole(role))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace qm
