#include "app/shell/own_input_watch.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include "core/capture/recording_clock.hpp"

namespace qm {

namespace {

// The X button number of a Qt button (0 for none).
std::uint32_t xButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    case Qt::BackButton: return 8;
    case Qt::ForwardButton: return 9;
    default: return 0;
    }
}

}  // namespace

OwnInputWatch::OwnInputWatch(std::shared_ptr<OwnInput> own, QObject* parent) : QObject(parent), own_(std::move(own)) {
    own_->attach();
    own_->noteAlive(hostClockNow());
    qApp->installEventFilter(this);
    beat_.setInterval(50);
    connect(&beat_, &QTimer::timeout, this, [this] { own_->noteAlive(hostClockNow()); });
    beat_.start();
}

OwnInputWatch::~OwnInputWatch() {
    if (qApp) qApp->removeEventFilter(this);
    own_->detach();
}

std::optional<OwnPress> OwnInputWatch::pressOf(const QEvent& event, std::int64_t host) {
    OwnPress press;
    press.host = host;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        // A touch turned into a mouse press by the toolkit is no press of a mouse button.
        if (mouse.source() != Qt::MouseEventNotSynthesized) return std::nullopt;
        press.kind = event.type() == QEvent::MouseButtonPress ? OwnPress::Kind::buttonDown : OwnPress::Kind::buttonUp;
        press.detail = xButtonOf(mouse.button());
        if (press.detail == 0) return std::nullopt;
        break;
    }
    case QEvent::Wheel: press.kind = OwnPress::Kind::wheel; break;
    case QEvent::ShortcutOverride:  // a key asked of the shortcuts first; a window may never see it
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        press.kind = event.type() == QEvent::KeyRelease ? OwnPress::Kind::keyUp : OwnPress::Kind::keyDown;
        press.detail = key.nativeScanCode();
        break;
    }
    default: return std::nullopt;
    }
    const auto stamp = static_cast<const QInputEvent&>(event).timestamp();
    if (stamp != 0) press.windowTime = static_cast<std::uint32_t>(stamp);
    return press;
}

bool OwnInputWatch::eventFilter(QObject* watched, QEvent* event) {
    // The window gets each press first and hands it on to its widgets: counted there once. A key
    // that a shortcut takes goes to the focused widget alone, asked whether it wants it.
    if (!watched->isWindowType() && event->type() != QEvent::ShortcutOverride) return false;
    const auto press = pressOf(*event, hostClockNow());
    if (!press) return false;
    if (press->kind == OwnPress::Kind::keyDown) {
        // The same key asked of the shortcuts and then handed to the window is one press.
        const bool again = lastKey_ && lastKey_->detail == press->detail && lastKey_->windowTime == press->windowTime &&
                           press->host - lastKey_->host < 1'000'000'000;
        lastKey_ = press;
        if (again) return false;
    }
    own_->note(*press);
    return false;
}

}  // namespace qm
