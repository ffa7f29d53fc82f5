#include "app/controls/countdown_view.hpp"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

#include "app/controls/recording_hud.hpp"
#include "app/look/theme.hpp"

namespace qm {

CountdownView::CountdownView(std::function<int()> value, AppSettings& settings, QWidget* parent)
    : QWidget(parent), valueSource_(std::move(value)), settings_(settings) {
    setObjectName("countdown");
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    sweep_.setDuration(900);
    sweep_.setEasingCurve(QEasingCurve::InOutQuad);
    sweep_.setStartValue(0.0);
    sweep_.setEndValue(1.0);
    connect(&sweep_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    digits_.setDuration(250);
    digits_.setEasingCurve(QEasingCurve::OutCubic);
    digits_.setStartValue(0.0);
    digits_.setEndValue(1.0);
    connect(&digits_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, [this] { refresh(); });
    refresh();
}

double CountdownView::arcFraction() const {
    if (sweep_.state() != QAbstractAnimation::Running) return toFraction_;
    const double t = sweep_.currentValue().toDouble();
    return fromFraction_ + (toFraction_ - fromFraction_) * t;
}

void CountdownView::refresh() {
    const int value = valueSource_ ? valueSource_() : 0;
    const double fraction = countdownFraction(value, settings_.countdown());
    if (value == value_ && fraction == toFraction_) return;
    // A new countdown (a larger number) starts with its ring as it is; each second sweeps.
    const bool first = value_ < 0 || !isVisible() || value > value_;
    fromFraction_ = first ? fraction : arcFraction();
    toFraction_ = fraction;
    previous_ = first ? -1 : value_;
    value_ = value;
    sweep_.stop();
    digits_.stop();
    if (!first) {
        sweep_.start();
        digits_.start();
    }
    update();
}

void CountdownView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    poll_.start();
}

void CountdownView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    poll_.stop();
}

void CountdownView::paintEvent(QPaintEvent*) {
    refresh();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, side, side);
    // The disc.
    QColor disc = Theme::background;
    disc.setAlphaF(0.85f);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(frame);
    // The track, its centre line 10 points inside the disc's edge.
    const QRectF ring = frame.adjusted(10, 10, -10, -10);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawEllipse(ring);
    // The arc from the top, clockwise.
    const double fraction = arcFraction();
    if (fraction > 0) {
        p.setPen(QPen(Theme::accent, 6, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        if (fraction >= 1) p.drawEllipse(ring);
        else p.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(fraction * 360 * 16)));
    }
    // The number over the hint, centred together.
    QFont digits = font();
    digits.setPixelSize(64);
    digits.setWeight(QFont::DemiBold);
    QFont hint = font();
    hint.setPixelSize(11);
    const QFontMetricsF dm(digits), hm(hint);
    const double total = dm.height() + hm.height();
    const double top = (side - total) / 2;
    p.setFont(digits);
    const QRectF number(0, top, side, dm.height());
    const double t = digits_.state() == QAbstractAnimation::Running ? digits_.currentValue().toDouble() : 1.0;
    const auto drawNumber = [&](int value, double dy, double alpha) {
        if (value < 0 || alpha <= 0) return;
        p.setPen(QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha)));
        p.drawText(number.translated(0, dy), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromStdString(countdownText(value)));
    };
    p.save();
    p.setClipRect(number.adjusted(0, 4, 0, -4));
    drawNumber(previous_, -t * 18, 1 - t);
    drawNumber(value_ < 0 ? 0 : value_, (1 - t) * 18, t);
    p.restore();
    p.setFont(hint);
    p.setPen(Theme::textTertiary);
    p.drawText(QRectF(0, top + dm.height(), side, hm.height()), Qt::AlignHCenter | Qt::AlignVCenter, "Esc to cancel");
}

CountdownPanel::CountdownPanel(RecordingFlow& flow, AppSettings& settings, const std::optional<ScreenInfo>& screen)
    : panel_(std::make_unique<FloatingPanel>(side / 2.0)) {
    panel_->setObjectName("countdownPanel");
    panel_->setWindowTitle("Countdown");
    // Clicks go through to what lies beneath.
    panel_->setWindowFlag(Qt::WindowTransparentForInput, true);
    panel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel_->setMovableByBackground(false);
    panel_->setDrawsDock(false);
    panel_->setFixedSize(side, side);
    QPainterPath disc;
    const double inset = (side - CountdownView::side) / 2.0;
    disc.addEllipse(QRectF(inset, inset, CountdownView::side, CountdownView::side));
    panel_->setShape(disc);
    auto* layout = new QHBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new CountdownView([&flow] { return flow.countdownValue(); }, settings, panel_.get());
    layout->addWidget(view_, 0, Qt::AlignCenter);

    QPoint at = panel_->pos();
    std::optional<Rect2> frame;
    if (screen) frame = screen->frame;
    else if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        const QRect g = primary->geometry();
        frame = Rect2{static_cast<double>(g.x()), static_cast<double>(g.y()), static_cast<double>(g.width()),
                      static_cast<double>(g.height())};
    }
    if (frame) {
        const Point2 origin = countdownOrigin(*frame, {static_cast<double>(side), static_cast<double>(side)});
        at = QPoint(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)));
    }
    panel_->orderFront(at);
}

CountdownPanel::~CountdownPanel() {
    if (panel_) panel_->orderOut();
}

}  // namespace qm
