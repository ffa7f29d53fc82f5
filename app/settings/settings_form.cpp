#include "app/settings/settings_form.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/look/theme.hpp"

namespace qm {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::StrongFocus);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = isChecked() ? Theme::accent : QColor(255, 255, 255, 40);
    if (!isEnabled()) fill.setAlphaF(fill.alphaF() * 0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(isEnabled() ? QColor(255, 255, 255) : QColor(180, 180, 180));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        p.setPen(QPen(QColor(79, 168, 255, 160), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    }
}

QLabel* secondaryText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    label->setStyleSheet(QString("color: %1;").arg(Theme::textSecondary.name(QColor::HexArgb)));
    return label;
}

SettingsForm::SettingsForm(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 4, 0, 4);
    column_->setSpacing(10);
}

void SettingsForm::beginSection(const QString& title) {
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title, this);
        QFont font = heading->font();
        font.setPixelSize(13);
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        heading->setStyleSheet(QString("color: %1; padding: 6px 4px 0 4px;").arg(Theme::textSecondary.name(QColor::HexArgb)));
        column_->addWidget(heading);
    }
    card_ = new QFrame(this);
    card_->setObjectName("settingsCard");
    card_->setStyleSheet(QString("QFrame#settingsCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(Theme::elevated.name(), Theme::hairline.name(QColor::HexArgb)));
    cardLayout_ = new QVBoxLayout(card_);
    cardLayout_->setContentsMargins(14, 4, 14, 4);
    cardLayout_->setSpacing(0);
    column_->addWidget(card_);
}

QWidget* SettingsForm::addWideRow(QWidget* content) {
    if (!card_) beginSection();
    if (cardLayout_->count() > 0) {
        auto* line = new QFrame(card_);
        line->setFixedHeight(1);
        line->setStyleSheet(QString("background: %1; border: none;").arg(Theme::hairline.name(QColor::HexArgb)));
        cardLayout_->addWidget(line);
    }
    content->setParent(card_);
    content->setMinimumHeight(36);
    cardLayout_->addWidget(content);
    return content;
}

QWidget* SettingsForm::addRow(const QString& label, QWidget* control, const QString& help) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);
    auto* text = new QLabel(label, row);
    text->setWordWrap(true);
    text->setStyleSheet(QString("color: %1;").arg(Theme::textPrimary.name(QColor::HexArgb)));
    line->addWidget(text, 1);
    if (control) line->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    if (!help.isEmpty()) {
        row->setToolTip(help);
        text->setToolTip(help);
        if (control) control->setToolTip(help);
    }
    return addWideRow(row);
}

QLabel* SettingsForm::addNote(const QString& text) {
    QLabel* note = secondaryText(text);
    note->setContentsMargins(0, 8, 0, 8);
    addWideRow(note);
    note->setMinimumHeight(0);
    return note;
}

QLabel* SettingsForm::addFooter(const QString& text) {
    QLabel* note = secondaryText(text, this);
    note->setContentsMargins(4, 0, 4, 0);
    column_->addWidget(note);
    return note;
}

void SettingsForm::finish() { column_->addStretch(1); }

}  // namespace qm
