#include "app/sheets/sheet_frame.hpp"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "app/look/dark_style.hpp"
#include "app/look/icons.hpp"
#include "app/look/steady_height.hpp"
#include "app/look/theme.hpp"

namespace qm {

namespace {

QString rgba(const QColor& c) {
    return QString("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

}  // namespace

SheetFrame::SheetFrame(const QString& title, const QString& subtitle, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setObjectName("sheetFrame");
    setAttribute(Qt::WA_StyledBackground);
    // The dark scheme for everything inside a sheet, whatever the desktop's appearance.
    setPalette(darkPalette(Theme::surface, Theme::background));
    setAutoFillBackground(true);
    setFixedWidth(sheetWidth);
    setStyleSheet(QString("QDialog#sheetFrame { background: %1; }"
                          "QLabel { color: %2; }"
                          "QPushButton { background: %3; color: %2; border: none; border-radius: 6px;"
                          " padding: 5px 14px; font-size: 13px; }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:disabled { color: %5; }"
                          "QSlider::groove:horizontal { height: 4px; background: %3; border-radius: 2px; }"
                          "QSlider::sub-page:horizontal { background: %6; border-radius: 2px; }"
                          "QSlider::handle:horizontal { width: 14px; margin: -6px 0; border-radius: 7px;"
                          " background: white; }"
                          "QCheckBox, QRadioButton { color: %2; }"
                          "QProgressBar { background: %3; border: none; border-radius: 3px; height: 6px;"
                          " text-align: center; color: transparent; }"
                          "QProgressBar::chunk { background: %6; border-radius: 3px; }")
                          .arg(Theme::surface.name(), rgba(Theme::textPrimary), Theme::control.name(),
                               Theme::control.lighter(125).name(), rgba(Theme::textTertiary), Theme::accent.name()) +
                      checkBoxStyle());

    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    body_->setSpacing(sheetSpacing);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    title_ = sheetTitle(title, this);
    title_->setObjectName("sheetTitle");
    header->addWidget(title_);
    subtitle_ = sheetNote(subtitle, this);
    subtitle_->setObjectName("sheetSubtitle");
    header->addWidget(subtitle_);
    body_->addLayout(header);
    // Room the sheet keeps from a taller state collects here, below the content and above a
    // button row, so nothing else moves.
    body_->addStretch(1);
    keepTallestHeight(this, body_);
}

int SheetFrame::contentEnd() const {
    for (int i = body_->count() - 1; i >= 0; --i)
        if (body_->itemAt(i)->spacerItem()) return i;
    return body_->count();
}

void SheetFrame::addContent(QWidget* widget, int stretch) {
    const int end = contentEnd();
    if (stretch > 0 && end < body_->count()) body_->setStretch(end, 0);  // the element takes the room instead
    body_->insertWidget(end, widget, stretch);
}

void SheetFrame::addContent(QLayout* layout) { body_->insertLayout(contentEnd(), layout); }

QPushButton* SheetFrame::mainButton(const QString& text, const QColor& tint) {
    auto* button = new QPushButton(text, this);
    button->setObjectName("sheetMainButton");
    const QColor ink = tint.lightnessF() > 0.55 ? Theme::onAccent : QColor(Qt::white);
    button->setStyleSheet(QString("QPushButton { background: %1; color: %2; font-weight: 600; }"
                                  "QPushButton:hover { background: %3; }"
                                  "QPushButton:disabled { background: %4; color: %5; }")
                              .arg(tint.name(), ink.name(), tint.lighter(110).name(), Theme::control.name(),
                                   rgba(Theme::textTertiary)));
    button->setDefault(true);
    button->setAutoDefault(true);
    main_ = button;
    return button;
}

QPushButton* SheetFrame::dismissButton(const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    button->setDefault(false);
    connect(button, &QPushButton::clicked, this, &QDialog::reject);
    return button;
}

void SheetFrame::addButtonRow(std::initializer_list<QWidget*> leading, std::initializer_list<QWidget*> trailing) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : leading) row->addWidget(w, 0, Qt::AlignVCenter);
    row->addStretch(1);
    for (QWidget* w : trailing) row->addWidget(w, 0, Qt::AlignVCenter);
    body_->addLayout(row);
}

void SheetFrame::keyPressEvent(QKeyEvent* event) {
    // Return runs the main action only while it can run; it never falls through to another
    // button of the row.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (main_ && main_->isEnabled() && main_->isVisible()) main_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QLabel* sheetTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel* sheetNote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFixedWidth(SheetFrame::sheetWidth - 2 * SheetFrame::sheetPadding);
    QFont font = label->font();
    font.setPixelSize(13);  // 12.5 pt at the sheets' scale, rounded to whole pixels
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Theme::textSecondary);
    label->setPalette(p);
    label->setStyleSheet(QString("color: %1;").arg(rgba(Theme::textSecondary)));
    return label;
}

}  // namespace qm
