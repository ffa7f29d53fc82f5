#include "app/controls/recording_hud.hpp"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "app/controls/dock_style.hpp"
#include "app/look/control_symbols.hpp"
#include "app/look/theme.hpp"

namespace qm {

namespace {

const QColor systemYellow(255, 214, 10);

// A symbol painted in a fixed box; it takes no clicks, so a drag on it moves the panel.
class SymbolMark : public QWidget {
public:
    SymbolMark(QString symbol, QColor color, double size, int width, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), color_(color), size_(size) {
        setFixedSize(width, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawControlSymbol(p, symbol_, QRectF(rect()), color_, size_);
    }

private:
    QString symbol_;
    QColor color_;
    double size_;
};

// A plain button: a circle in the control colour with the symbol on it, or the red finish
// face with its white square.
class HUDButton : public QAbstractButton {
public:
    HUDButton(QString symbol, bool finish, QWidget* parent) : QAbstractButton(parent), symbol_(std::move(symbol)), finish_(finish) {
        setFixedSize(finish ? 34 : 32, finish ? 34 : 32);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }
    void setSymbol(const QString& symbol) {
        if (symbol == symbol_) return;
        symbol_ = symbol;
        update();
    }
    const QString& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        p.setPen(Qt::NoPen);
        if (finish_) {
            QColor fill = Theme::record;
            if (isDown()) fill = fill.darker(115);
            else if (underMouse()) fill = fill.lighter(108);
            p.setBrush(fill);
            p.drawEllipse(r);
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(r.center().x() - 5.5, r.center().y() - 5.5, 11, 11), 2.5, 2.5);
            return;
        }
        QColor fill = Theme::control;
        if (isDown()) fill = fill.lighter(135);
        else if (underMouse()) fill = fill.lighter(118);
        p.setBrush(fill);
        p.drawEllipse(r);
        drawControlSymbol(p, symbol_, r, Theme::textPrimary, 12.5);
    }
    void enterEvent(QEnterEvent* e) override { QAbstractButton::enterEvent(e); update(); }
    void leaveEvent(QEvent* e) override { QAbstractButton::leaveEvent(e); update(); }

private:
    QString symbol_;
    bool finish_;
};

}  // namespace

// The recording dot and the elapsed time, centred in 74 points.
class RecordingHUDView::Clock : public QWidget {
public:
    explicit Clock(QWidget* parent) : QWidget(parent) {
        setFixedSize(74, 24);
        font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font_.setPixelSize(13);
        font_.setWeight(QFont::DemiBold);
    }
    void set(const QString& text, const QColor& dot, double opacity) {
        text_ = text;
        dot_ = dot;
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(font_);
        const QFontMetricsF m(font_);
        const double textWidth = m.horizontalAdvance(text_);
        const double total = 8 + 7 + textWidth;
        const double x = (width() - total) / 2;
        QColor dot = dot_;
        dot.setAlphaF(static_cast<float>(opacity_));
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(QRectF(x, height() / 2.0 - 4, 8, 8));
        p.setPen(Theme::textPrimary);
        p.drawText(QRectF(x + 15, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    QFont font_;
    QString text_;
    QColor dot_;
    double opacity_ = 1;
};

RecordingHUDView::RecordingHUDView(RecordingFlow& flow, HUDModel& model, std::function<void()> hide, QWidget* parent)
    : QWidget(parent), flow_(flow), model_(model), hide_(std::move(hide)) {
    setObjectName("recordingHUD");
    setFixedSize(panelWidth, panelHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 7, 0);
    row->setSpacing(4);
    row->addStretch(1);

    auto* handle = new SymbolMark("line.3.horizontal", Theme::textTertiary, 11, 18, this);
    handle->setToolTip("Drag to move");
    row->addWidget(handle);
    clock_ = new Clock(this);
    row->addWidget(clock_);
    flag_ = new SymbolMark("flag.fill", systemYellow, 11, 14, this);
    row->addWidget(flag_);
    warning_ = new SymbolMark("exclamationmark.triangle.fill", systemYellow, 13, 18, this);
    row->addWidget(warning_);
    auto* divider = new QWidget(this);
    divider->setFixedSize(1, 22);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, Theme::hairline);
    divider->setPalette(palette);
    row->addSpacing(4);
    row->addWidget(divider);
    row->addSpacing(4);

    const auto add = [&](const QString& name, const QString& symbol, const QString& tip, bool finish, auto action) {
        auto* button = new HUDButton(symbol, finish, this);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            action();
            refresh();
        });
        buttons_.emplace_back(name, button);
        if (finish) row->addSpacing(4);
        row->addWidget(button);
    };
    add("pause", "pause.fill", "Pause", false, [this] { flow_.togglePause(); });
    add("restart", "arrow.counterclockwise", "Restart", false, [this] { flow_.restartRecording(); });
    add("delete", "trash", "Delete", false, [this] { flow_.confirmDeleteRecording(); });
    add("finish", "", "Finish recording", true, [this] { flow_.finishRecording(); });
    row->addStretch(1);

    // The coordinator's clock moves every 0.2 s; the dot breathes smoothly.
    ticker_.setInterval(33);
    connect(&ticker_, &QTimer::timeout, this, [this] { refresh(); });
    refresh();
}

QAbstractButton* RecordingHUDView::button(const QString& name) const {
    for (const auto& [n, b] : buttons_)
        if (n == name) return b;
    return nullptr;
}

void RecordingHUDView::setPulse(bool on) {
    pulse_ = on;
    if (on) pulseClock_.restart();
    refresh();
}

void RecordingHUDView::refresh() {
    const double opacity = pulse_ && pulseClock_.isValid() ? pulseOpacity(pulseClock_.elapsed() / 1000.0) : 1.0;
    look_ = hudLook(flow_.state(), flow_.elapsed(), false);
    if (!look_.paused) look_.dotOpacity = opacity;
    clock_->set(QString::fromStdString(look_.elapsedText), look_.dotYellow ? systemYellow : Theme::record, look_.dotOpacity);
    auto* pause = static_cast<HUDButton*>(button("pause"));
    pause->setSymbol(QString::fromStdString(look_.pauseSymbol));
    pause->setToolTip(QString::fromStdString(look_.pauseTooltip));
    pause->setAccessibleName(pause->toolTip());
    flag_->setVisible(model_.flagVisible());
    warning_->setVisible(model_.warning().has_value());
    warning_->setToolTip(model_.warning() ? QString::fromStdString(*model_.warning()) : QString());
}

void RecordingHUDView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QPainterPath capsule;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    const auto* panel = dynamic_cast<const FloatingPanel*>(window());
    paintDockMaterial(p, capsule, false, panel && panel->translucent());
}

void RecordingHUDView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!pulse_ && !DockStyle::isSnapshot()) setPulse(true);
    ticker_.start();
    refresh();
}

void RecordingHUDView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ticker_.stop();
}

void RecordingHUDView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction("Hide current recording control", this, [this] { hideFromMenu(); });
    menu.exec(event->globalPos());
}

Rect2 visibleFrameOf(const Rect2& frame) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        if (g.x() == frame.x && g.y() == frame.y) {
            const QRect a = screen->availableGeometry();
            return {static_cast<double>(a.x()), static_cast<double>(a.y()), static_cast<double>(a.width()),
                    static_cast<double>(a.height())};
        }
    }
    return frame;
}

RecordingHUDController::RecordingHUDController(RecordingFlow& flow, ShellScheduler& scheduler)
    : scheduler_(scheduler), panel_(std::make_unique<FloatingPanel>(RecordingHUDView::panelHeight / 2.0)) {
    panel_->setObjectName("recordingControlsPanel");
    panel_->setWindowTitle("Recording controls");
    panel_->setDrawsDock(false);
    panel_->setFixedSize(RecordingHUDView::panelWidth, RecordingHUDView::panelHeight);
    auto* layout = new QHBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    FloatingPanel* panel = panel_.get();
    view_ = new RecordingHUDView(flow, model_, [panel] { panel->orderOut(); }, panel);
    layout->addWidget(view_);
    model_.onChange = [this] { view_->refresh(); };
}

RecordingHUDController::~RecordingHUDController() { model_.onChange = nullptr; }

void RecordingHUDController::show(const std::optional<ScreenInfo>& screen) {
    QPoint at = panel_->pos();
    if (screen) {
        const Point2 origin = hudOrigin(visibleFrameOf(screen->frame), {static_cast<double>(panel_->width()),
                                                                        static_cast<double>(panel_->height())});
        at = QPoint(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)));
    }
    model_.setWarning(std::nullopt);
    panel_->orderFront(at);
}

void RecordingHUDController::hide() { panel_->orderOut(); }

}  // namespace qm
