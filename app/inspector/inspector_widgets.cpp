#include "app/inspector/inspector_widgets.hpp"

#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>
#include <QWidgetItem>

#include <QColorDialog>

#include "app/look/theme.hpp"
#include "editor/editor_document.hpp"
#include "editor/inspector_controls.hpp"

namespace qm::inspector {

void pickColour(EditorDocument& document, QWidget* parent, const QString& title, const QColor& start,
                const std::function<void(Project&, const RGBA&)>& apply, const std::string& actionName) {
    QColorDialog dialog(start, parent);
    dialog.setOption(QColorDialog::ShowAlphaChannel);
    dialog.setWindowTitle(title);
    document.beginInteractiveEdit();
    QObject::connect(&dialog, &QColorDialog::currentColorChanged, parent, [&document, &apply](const QColor& picked) {
        Project copy = document.project();
        apply(copy, fromQColor(picked));
        copy.normalize();
        if (!(copy == document.project())) document.commit(copy);
    });
    if (dialog.exec() == QDialog::Accepted)
        document.endInteractiveEdit(actionName);
    else
        document.cancelInteractiveEdit();
}

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

namespace {
std::vector<std::pair<double, double>> sizesOf(const std::vector<QLayoutItem*>& items) {
    std::vector<std::pair<double, double>> sizes;
    for (QLayoutItem* item : items) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        sizes.emplace_back(s.width(), s.height());
    }
    return sizes;
}
}  // namespace

int FlowLayout::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(flowLayout(sizesOf(items_), width, gap_).height));
}

QSize FlowLayout::sizeHint() const {
    const FlowPlacement placed = flowLayout(sizesOf(items_), std::nullopt, gap_);
    return {static_cast<int>(placed.width), static_cast<int>(std::ceil(placed.height))};
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.push_back(item);
    const FlowPlacement placed = flowLayout(sizesOf(shown), rect.width(), gap_);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto [x, y] = placed.origins[i];
        shown[i]->setGeometry(QRect(QPoint(rect.x() + int(x), rect.y() + int(y)), shown[i]->sizeHint()));
    }
}

ChipRow::ChipRow(std::vector<std::pair<std::string, QString>> options, std::function<void(const std::string&)> action,
                 QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    auto* flow = new FlowLayout(this, 6);
    for (const auto& [value, label] : options_) {
        auto* chip = new QPushButton(label);
        chip->setObjectName("chip");
        chip->setCheckable(true);
        chip->setFixedHeight(28);
        chip->setCursor(Qt::PointingHandCursor);
        const std::string v = value;
        QObject::connect(chip, &QPushButton::clicked, this, [this, action, v] {
            action(v);
            // The row shows the caller's selection, not the click.
            for (QPushButton* c : chips_) {
                QSignalBlocker block(c);
                c->setChecked(c->property("selected").toBool());
            }
        });
        flow->addWidget(chip);
        chips_.push_back(chip);
    }
}

void ChipRow::setSelection(const std::optional<std::string>& value) {
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        const bool on = value && options_[i].first == *value;
        QSignalBlocker block(chips_[i]);
        chips_[i]->setProperty("selected", on);
        chips_[i]->setChecked(on);
    }
}

CardPicker::CardPicker(std::vector<Option> options, std::function<void(const std::string&)> action, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const Option& option : options_) {
        // The symbol over the title; both follow the card's checked state in colour.
        auto* card = new QPushButton;
        card->setObjectName("kindCard");
        card->setAccessibleName(option.title);
        auto* stack = new QVBoxLayout(card);
        stack->setContentsMargins(2, 7, 2, 6);
        stack->setSpacing(3);
        auto* symbol = iconLabel(option.symbol, 18, Theme::textSecondary);
        auto* title = new QLabel(option.title);
        title->setAlignment(Qt::AlignCenter);
        title->setObjectName("kindCardTitle");
        for (QWidget* w : {static_cast<QWidget*>(symbol), static_cast<QWidget*>(title)}) {
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        stack->addWidget(symbol, 0, Qt::AlignHCenter);
        stack->addWidget(title);
        const auto paint = [symbol, title, icon = option.symbol](bool on) {
            const QColor ink = on ? Theme::accent : Theme::textSecondary;
            symbol->setPixmap(iconPixmap(icon, 18, ink));
            title->setStyleSheet(QStringLiteral("color: %1; font-size: 9pt; font-weight: 500; background: transparent;")
                                     .arg(ink.name(QColor::HexArgb)));
        };
        paint(false);
        QObject::connect(card, &QPushButton::toggled, symbol, paint);
        card->setCheckable(true);
        card->setFixedHeight(54);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        card->setMinimumWidth(10);
        card->setCursor(Qt::PointingHandCursor);
        const std::string v = option.value;
        QObject::connect(card, &QPushButton::clicked, this, [this, action, v] {
            action(v);
            for (std::size_t i = 0; i < cards_.size(); ++i) {
                QSignalBlocker block(cards_[i]);
                cards_[i]->setChecked(cards_[i]->property("selected").toBool());
            }
        });
        row->addWidget(card);
        cards_.push_back(card);
    }
}

void CardPicker::setSelection(const std::string& value) {
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const bool on = options_[i].value == value;
        QSignalBlocker block(cards_[i]);
        cards_[i]->setProperty("selected", on);
        cards_[i]->setChecked(on);
    }
}

}  // namespace qm::inspector
