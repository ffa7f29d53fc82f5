#include "app/look/focus_ring.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "app/look/theme.hpp"

namespace qm {

namespace {

const char* const ringName = "qm-focus-ring";

// The outline itself: a window-child that lets every click through.
class RingWidget : public QWidget {
public:
    explicit RingWidget(QWidget* window) : QWidget(window) {
        setObjectName(ringName);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
};

// Text fields show their own caret and border; menus and pop-ups their own highlight.
bool drawsItsOwnFocus(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QMenu*>(widget->window()) || widget->window()->windowType() == Qt::Popup;
}

FocusRing* installed() {
    auto* app = QCoreApplication::instance();
    return app ? app->findChild<FocusRing*>(QStringLiteral("qm-focus-ring-filter"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

}  // namespace

FocusRing::FocusRing(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("qm-focus-ring-filter"));
    follower_ = new QTimer(this);
    follower_->setInterval(80);  // a control that scrolls or moves under the ring
    connect(follower_, &QTimer::timeout, this, [this] { place(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (fromKeyboard_ && now) {
            follow(now);
        } else {
            hideRing();
        }
    });
}

void FocusRing::install() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || installed()) return;
    qApp->installEventFilter(new FocusRing(qApp));
}

QWidget* FocusRing::shownRing() {
    FocusRing* ring = installed();
    return ring && ring->ring_ && ring->ring_->isVisible() ? ring->ring_.data() : nullptr;
}

QRect FocusRing::ringRect(const QRect& visible, const QRect& window, int margin) {
    if (visible.isEmpty()) return {};
    return visible.adjusted(-margin, -margin, margin, margin).intersected(window);
}

QRect FocusRing::visibleInWindow(const QWidget& widget) {
    const QWidget* window = widget.window();
    QRect area(widget.mapTo(window, QPoint(0, 0)), widget.size());
    for (const QWidget* p = widget.parentWidget(); p && p != window && !area.isEmpty(); p = p->parentWidget())
        area &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return area & window->rect();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) fromKeyboard_ = true;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (fromKeyboard_) {
            fromKeyboard_ = false;
            hideRing();
        }
        break;
    case QEvent::Hide:
    case QEvent::Close:
        if (watched == target_ || (target_ && watched == target_->window())) hideRing();
        break;
    default: break;
    }
    return false;
}

void FocusRing::follow(QWidget* focused) {
    if (drawsItsOwnFocus(focused)) {
        hideRing();
        return;
    }
    target_ = focused;
    QWidget* window = focused->window();
    if (!ring_ || ring_->parentWidget() != window) {
        delete ring_.data();
        ring_ = new RingWidget(window);
    }
    place();
    follower_->start();
}

void FocusRing::place() {
    if (!target_ || !ring_ || !target_->isVisible()) {
        hideRing();
        return;
    }
    const QRect place = ringRect(visibleInWindow(*target_), target_->window()->rect());
    if (place.isEmpty()) {
        ring_->hide();
        return;
    }
    if (ring_->geometry() != place) ring_->setGeometry(place);
    ring_->show();
    ring_->raise();
}

void FocusRing::hideRing() {
    follower_->stop();
    target_ = nullptr;
    if (ring_) ring_->hide();
}

}  // namespace qm
