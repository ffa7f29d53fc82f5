#include "app/settings/onboarding_window.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/look/icons.hpp"
#include "app/look/theme.hpp"

namespace qm {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

const QColor cardColour(30, 31, 35);
const QColor green(52, 199, 89);
const QColor amber(255, 193, 77);

// The symbol of a row, in white on a faint tile of 34 by 34.
class RowSymbol : public QWidget {
public:
    RowSymbol(OnboardingRow::Symbol symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 20));
        p.drawRoundedRect(rect(), 8, 8);
        const QColor ink(255, 255, 255, 235);
        Icon icon = Icon::display;
        switch (symbol_) {
        case OnboardingRow::Symbol::display: icon = Icon::display; break;
        case OnboardingRow::Symbol::camera: icon = Icon::camera; break;
        case OnboardingRow::Symbol::microphone: icon = Icon::microphone; break;
        case OnboardingRow::Symbol::keyboard: icon = Icon::keyboard; break;
        case OnboardingRow::Symbol::pointer: icon = Icon::cursor; break;
        }
        paintIcon(p, QRectF(7, 7, 20, 20), icon, ink);
    }

private:
    OnboardingRow::Symbol symbol_;
};

// The green check of a row that is there.
class CheckMark : public QWidget {
public:
    explicit CheckMark(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawEllipse(QRectF(1, 1, 20, 20));
        paintIcon(p, QRectF(4, 4, 14, 14), Icon::check, Qt::white);
    }
};

class Logo : public QWidget {
public:
    explicit Logo(QWidget* parent) : QWidget(parent) { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accentGradient(64));
        p.drawRoundedRect(rect(), 15, 15);
        paintIcon(p, QRectF(12, 12, 40, 40), Icon::app, Theme::onAccent);
    }
};

// A button in the accent colour, greyed while disabled; `shape` adds its corners and size.
QString accentButtonStyle(const QString& shape) {
    return QString("QPushButton { background: %1; color: %2; border: none; font-weight: 600; %4 }"
                   "QPushButton:hover { background: %3; }"
                   "QPushButton:disabled { background: rgba(255, 255, 255, 30); color: rgba(255, 255, 255, 90); }")
        .arg(Theme::accent.name(), Theme::onAccent.name(), Theme::accent.lighter(110).name(), shape);
}

// The texts of a card wrap at a fixed width, so each card is as tall as its words need.
constexpr int textWidth = 330;

void fitWrapped(QLabel* label) {
    label->setWordWrap(true);
    label->setFixedWidth(textWidth);
    label->setFixedHeight(label->heightForWidth(textWidth));
}

QWidget* rowCard(const OnboardingRow& row, QWidget* parent, const std::function<void(QPushButton*)>& act) {
    auto* card = new QFrame(parent);
    card->setObjectName("onboardingRow");
    card->setStyleSheet(QString("QFrame#onboardingRow { background: %1; border-radius: 12px; }").arg(cardColour.name()));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(14);
    line->addWidget(new RowSymbol(row.symbol, card), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(qs(row.title), card);
    QFont titleFont = title->font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setStyleSheet("color: white;");
    texts->addWidget(title);
    auto* explanation = new QLabel(qs(row.explanation), card);
    explanation->setWordWrap(true);
    QFont small = explanation->font();
    small.setPixelSize(12);
    explanation->setFont(small);
    explanation->setStyleSheet("color: rgba(255, 255, 255, 148);");
    fitWrapped(explanation);
    texts->addWidget(explanation);
    if (!row.available) {
        auto* missing = new QLabel(qs(row.missing), card);
        missing->setObjectName("missing");
        missing->setWordWrap(true);
        missing->setFont(small);
        missing->setStyleSheet(QString("color: %1;").arg(amber.name()));
        fitWrapped(missing);
        texts->addWidget(missing);
    }
    line->addLayout(texts);
    line->addStretch(1);
    if (row.available) {
        line->addWidget(new CheckMark(card), 0, Qt::AlignVCenter);
    } else if (!row.action.empty() && act) {
        auto* ask = new QPushButton(qs(row.action), card);
        ask->setObjectName("rowAction");
        ask->setCursor(Qt::PointingHandCursor);
        ask->setFont(small);
        ask->setStyleSheet(accentButtonStyle("border-radius: 9px; padding: 3px 12px;"));
        QObject::connect(ask, &QPushButton::clicked, card, [act, ask] { act(ask); });
        line->addWidget(ask, 0, Qt::AlignVCenter);
    } else {
        auto* tag = new QLabel("Not found", card);
        tag->setStyleSheet(QString("color: %1; border: 1px solid %1; border-radius: 9px; padding: 1px 8px;").arg(amber.name()));
        tag->setFont(small);
        line->addWidget(tag, 0, Qt::AlignVCenter);
    }
    return card;
}

}  // namespace

OnboardingWindow::OnboardingWindow(OnboardingProbes probes, QWidget* parent)
    : QWidget(parent), checklist_(std::move(probes)) {
    setWindowTitle("Welcome to Quillmere");
    setObjectName("onboardingWindow");
    // 560 wide and at least 600 tall; taller when missing things need their sentences.
    setFixedWidth(560);
    setMinimumHeight(600);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::background);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(18);
    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    auto* logo = new Logo(this);
    header->addWidget(logo);
    header->addSpacing(6);
    auto* welcome = new QLabel("Welcome to Quillmere", this);
    QFont big = welcome->font();
    big.setPixelSize(26);
    big.setBold(true);
    welcome->setFont(big);
    header->addWidget(welcome);
    // On Wayland one optional thing can be allowed here; elsewhere nothing needs to be.
    auto* lead = new QLabel(checklist_.waylandInput()
                                ? "Your recordings stay on this computer. Here is what Quillmere can use on it."
                                : "Your recordings stay on this computer. Here is what Quillmere can use on it; "
                                  "nothing needs to be granted.",
                            this);
    lead->setWordWrap(true);
    lead->setStyleSheet("color: rgba(255, 255, 255, 166);");
    welcome->setStyleSheet("color: white;");
    header->addWidget(lead);
    column->addLayout(header);

    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(10);
    column->addLayout(rowsLayout_);
    hint_ = new QLabel(QString::fromStdString(checklist_.continueHint()), this);
    hint_->setWordWrap(true);
    QFont hintFont = hint_->font();
    hintFont.setPixelSize(12);
    hint_->setFont(hintFont);
    hint_->setStyleSheet("color: rgba(255, 214, 10, 217);");
    column->addWidget(hint_);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    continue_ = new QPushButton("Continue", this);
    continue_->setObjectName("continue");
    continue_->setFixedWidth(130);
    continue_->setMinimumHeight(34);
    continue_->setCursor(Qt::PointingHandCursor);
    continue_->setStyleSheet(accentButtonStyle("border-radius: 8px; font-size: 14px;"));
    connect(continue_, &QPushButton::clicked, this, [this] {
        if (onDone) onDone();
    });
    buttons->addWidget(continue_);
    column->addLayout(buttons);

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { refresh(); });
    timer_->start();
    refresh();
}

void OnboardingWindow::refresh() {
    std::vector<OnboardingRow> rows = checklist_.rows();
    if (rows == rows_ && rowsLayout_->count() > 0) return;
    rows_ = std::move(rows);
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const OnboardingRow& row : rows_) {
        QWidget* card = rowCard(row, this, [this, symbol = row.symbol](QPushButton* button) { act(symbol, button); });
        rowsLayout_->addWidget(card);
        // Shown now, not at the next turn of the event loop, so that the height below counts it.
        if (isVisible()) card->show();
    }
    const bool ready = OnboardingChecklist::canContinue(rows_);
    hint_->setVisible(!ready);
    continue_->setEnabled(ready);
    layout()->activate();
    resize(width(), std::max(600, sizeHint().height()));
}

void OnboardingWindow::act(OnboardingRow::Symbol symbol, QPushButton* button) {
    std::shared_ptr<WaylandInputConsent> consent =
        symbol == OnboardingRow::Symbol::pointer ? checklist_.waylandInput() : nullptr;
    if (!consent) return;
    button->setEnabled(false);
    askInBackground(consent, this, [this](const std::optional<std::string>& refused) {
        if (refused) QMessageBox::information(this, WaylandInputConsent::title, qs(*refused));
        rows_.clear();
        refresh();
    });
}

}  // namespace qm
