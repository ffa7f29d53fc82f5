#include "app/inspector/segment_controls.hpp"

#include "app/look/accessible_roles.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/inspector/inspector_view.hpp"
#include "app/inspector/inspector_widgets.hpp"
#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "editor/inspector_controls.hpp"

namespace qm {

using inspector::ResetLabel;
using inspector::Switch;

QVBoxLayout* ControlPage::section(const QString& title, const std::optional<QString>& subtitle, QLabel** subtitleLabel) {
    const inspector::Section s = inspector::makeSection(title, subtitle);
    if (subtitleLabel && s.subtitle) *subtitleLabel = s.subtitle;
    root_->addWidget(s.frame);
    return s.content;
}

QWidget* ControlPage::slider(QBoxLayout* into, Slider spec) {
    auto* box = new QWidget;
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* top = new QHBoxLayout;
    auto* title = new ResetLabel(spec.title);
    title->setObjectName("rowTitle");
    auto* value = new QLabel;
    value->setObjectName("valueLabel");
    top->addWidget(title);
    top->addStretch(1);
    top->addWidget(value);
    v->addLayout(top);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setAccessibleName(spec.title);
    const SliderScale scale{spec.lower, spec.upper, 1000};
    slider->setRange(0, scale.ticks);
    v->addWidget(slider);
    into->addWidget(box);

    auto format = spec.format ? spec.format : percentText;
    auto get = spec.get;
    auto set = spec.set;
    auto show = [slider, value, scale, format, get] {
        const double current = get();
        value->setText(QString::fromStdString(format(current)));
        if (!slider->isSliderDown()) {
            QSignalBlocker block(slider);
            slider->setValue(scale.toTick(current));
        }
    };
    QObject::connect(slider, &QSlider::valueChanged, slider, [slider, scale, set, value, format, show](int tick) {
        const double v = scale.fromTick(tick);
        value->setText(QString::fromStdString(format(v)));
        set(v);
        // A step from the keys or the wheel shows what was stored: a value the project rounds
        // (or leaves as it was) must not stay on the slider and its label as if it were set.
        if (!slider->isSliderDown()) show();
    });
    if (spec.reset) {
        const double reset = *spec.reset;
        title->setToolTip("Double-click to reset");
        title->onDoubleClick = [set, reset] { set(reset); };
    }
    // A slider left after a drag shows the stored value again.
    QObject::connect(slider, &QSlider::sliderReleased, slider, show);
    show();
    updaters_.push_back(show);
    return box;
}

QWidget* ControlPage::chips(QBoxLayout* into, const std::vector<QString>& labels, std::function<int()> selected,
                            std::function<void(int)> pick, int perRow) {
    auto* frame = new QFrame;
    frame->setObjectName("segments");
    // Five or more to a row fit the card only with narrow side padding.
    const std::size_t columns = perRow > 0 ? std::size_t(perRow) : labels.size();
    frame->setProperty("dense", columns >= 5);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(3);
    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto* b = new QPushButton(labels[i]);
        b->setObjectName("segment");
        setAccessibleRole(b, AccessibleRole::radioButton);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        const int row = perRow > 0 ? int(i) / perRow : 0;
        const int col = perRow > 0 ? int(i) % perRow : int(i);
        grid->addWidget(b, row, col);
        const int index = int(i);
        QObject::connect(b, &QPushButton::clicked, b, [pick, index] { pick(index); });
        buttons.push_back(b);
    }
    into->addWidget(frame);
    auto show = [buttons, selected] {
        const int chosen = selected();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            QSignalBlocker block(buttons[i]);
            buttons[i]->setChecked(int(i) == chosen);
        }
    };
    show();
    updaters_.push_back(show);
    return frame;
}

QWidget* ControlPage::iconChips(QBoxLayout* into, const std::vector<std::pair<QString, Icon>>& labels,
                                std::function<int()> selected, std::function<void(int)> pick, int perRow) {
    std::vector<QString> titles;
    for (const auto& [title, icon] : labels) titles.push_back(title);
    QWidget* frame = chips(into, titles, std::move(selected), std::move(pick), perRow);
    const auto buttons = frame->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (std::size_t i = 0; i < labels.size() && i < std::size_t(buttons.size()); ++i) {
        buttons[int(i)]->setIcon(twoStateIcon(labels[i].second, QSize(17, 17), Theme::textSecondary, Theme::textPrimary));
        buttons[int(i)]->setIconSize(QSize(17, 17));
    }
    return frame;
}

QWidget* ControlPage::toggle(QBoxLayout* into, const QString& title, const std::optional<QString>& subtitle,
                             std::function<bool()> get, std::function<void(bool)> set) {
    Switch* sw = nullptr;
    auto* box = inspector::makeToggleRow(title, subtitle, &sw);
    box->setAttribute(Qt::WA_TranslucentBackground);
    sw->setAccessibleName(title);
    into->addWidget(box);
    QObject::connect(sw, &QCheckBox::toggled, sw, [set](bool on) { set(on); });
    auto show = [sw, get] {
        QSignalBlocker block(sw);
        sw->setChecked(get());
        sw->update();
    };
    show();
    updaters_.push_back(show);
    return box;
}

QPushButton* ControlPage::button(QBoxLayout* into, const QString& text, std::function<void()> action, const QString& role) {
    auto* b = new QPushButton(text);
    b->setObjectName(role == "plain" ? "plainAction" : "action");
    b->setCursor(Qt::PointingHandCursor);
    if (role == "plain")
        b->setStyleSheet("QPushButton { background: transparent; color: rgba(255,255,255,0.6); border: none; "
                         "font-size: 12px; padding: 4px 0; } QPushButton:hover { color: white; }");
    if (role == "destructive")
        b->setStyleSheet(QString("QPushButton { color: %1; } QPushButton:disabled { color: %2; }")
                             .arg(Theme::record.name(), QColor(Theme::record.red(), Theme::record.green(),
                                                               Theme::record.blue(), 90)
                                                            .name(QColor::HexArgb)));
    QObject::connect(b, &QPushButton::clicked, b, [action] { action(); });
    if (into) into->addWidget(b);
    return b;
}

QLabel* ControlPage::text(QBoxLayout* into, const QString& text, const QString& css) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(css);
    into->addWidget(label);
    return label;
}

void ControlPage::refresh() {
    for (auto& fn : updaters_) fn();
}

QString sheetControlsStyle() {
    // The inspector's look, with the segmented choices lifted off the sheet's darker surface.
    return InspectorView::styleSheet() +
           QString("#segments { background: %1; } QPushButton#segment { background: transparent; }"
                   "QPushButton#segment:checked { background: %2; color: white; }")
               .arg(Theme::background.name(), Theme::control.lighter(135).name());
}

}  // namespace qm
