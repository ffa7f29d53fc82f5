#include "app/sheets/sheet_controls.hpp"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

#include "app/look/theme.hpp"

namespace qm {

QString cssColour(const QColor& c) {
    return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

SegmentedControl::SegmentedControl(std::vector<std::pair<std::int64_t, QString>> options, std::int64_t current,
                                   std::function<void(std::int64_t)> changed, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), value_(current), changed_(std::move(changed)) {
    setObjectName("segmented");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("QWidget#segmented { background: %1; border-radius: 7px; }"
                          "QPushButton { background: transparent; color: %2; border: none; border-radius: 5px;"
                          " padding: 4px 10px; font-size: 12px; }"
                          "QPushButton:hover { background: rgba(255,255,255,14); }"
                          "QPushButton:checked { background: %3; color: white; font-weight: 600; }")
                      .arg(Theme::control.name(), cssColour(Theme::textSecondary), QColor(78, 80, 88).name()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    group_ = new QButtonGroup(this);
    group_->setExclusive(false);  // a stored value outside the list shows no segment chosen
    for (std::size_t i = 0; i < options_.size(); ++i) {
        auto* b = new QPushButton(options_[i].second, this);
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
        group_->addButton(b, static_cast<int>(i));
        row->addWidget(b, 1);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        const std::int64_t v = options_[static_cast<std::size_t>(id)].first;
        setValue(v);
        if (changed_) changed_(v);
    });
    setValue(current);
}

void SegmentedControl::setValue(std::int64_t value) {
    value_ = value;
    for (std::size_t i = 0; i < options_.size(); ++i)
        group_->button(static_cast<int>(i))->setChecked(options_[i].first == value);
}

bool SegmentedControl::pick(const QString& label) {
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i].second == label) {
            group_->button(static_cast<int>(i))->click();
            return true;
        }
    return false;
}

QLabel* sheetLine(const QString& text, int pixelSize, const QColor& colour, QWidget* parent, int width) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    label->setStyleSheet("color: " + cssColour(colour) + "; background: transparent;");
    if (width > 0) {
        label->setWordWrap(true);
        label->setFixedWidth(width);
    }
    return label;
}

QWidget* sheetIconLine(Icon icon, const QString& text, int pixelSize, const QColor& colour, QWidget* parent,
                       QLabel** textLabel) {
    auto* row = new QWidget(parent);
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(iconLabel(icon, pixelSize + 2, colour, row), 0, Qt::AlignVCenter);
    auto* label = sheetLine(text, pixelSize, colour, row);
    layout->addWidget(label, 1);
    if (textLabel) *textLabel = label;
    return row;
}

}  // namespace qm
