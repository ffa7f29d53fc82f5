#include "app/look/busy_spinner.hpp"

#include <QPainter>
#include <QTimer>

// The palette still lives with the shell; it joins this room with the rest of the look.
#include "app/look/theme.hpp"

namespace qm {

BusySpinner::BusySpinner(int size, QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 12) % 360;
        update();
    });
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = std::max(2.0, width() / 8.0);
    const QRectF box = QRectF(rect()).adjusted(w, w, -w, -w);
    QColor track = Theme::accent;
    track.setAlphaF(0.2);
    p.setPen(QPen(track, w));
    p.drawEllipse(box);
    p.setPen(QPen(Theme::accent, w, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(box, -angle_ * 16, 100 * 16);
}

void BusySpinner::showEvent(QShowEvent*) { timer_->start(); }

void BusySpinner::hideEvent(QHideEvent*) { timer_->stop(); }

}  // namespace qm
