#include "app/timeline/timeline_widget.hpp"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTimer>
#include <QWheelEvent>

// The timeline widget's making, zoom and gestures (pointer, wheel, pinch and its menu); its
// drawing is in timeline_drawing.cpp.
namespace qm {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

Qt::CursorShape shapeOf(TimelineCursor c) {
    switch (c) {
    case TimelineCursor::crosshair: return Qt::CrossCursor;
    case TimelineCursor::resizeLeftRight: return Qt::SizeHorCursor;
    case TimelineCursor::openHand: return Qt::OpenHandCursor;
    case TimelineCursor::closedHand: return Qt::ClosedHandCursor;
    case TimelineCursor::arrow: break;
    }
    return Qt::ArrowCursor;
}

TimelineModifiers modifiersOf(Qt::KeyboardModifiers m) {
    return {m.testFlag(Qt::AltModifier), m.testFlag(Qt::ControlModifier)};
}

}  // namespace

// ---- Timeline -------------------------------------------------------------------------------

TimelineWidget::TimelineWidget(const std::shared_ptr<EditorDocument>& document, std::shared_ptr<TimelineTransport> transport,
                               QWidget* parent)
    : QWidget(parent), controller_(document, std::move(transport)) {
    setMouseTracking(true);
    // A stop of the Tab cycle, so a screen reader finds it; its keys are the editor's own.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName("Timeline");
    setAccessibleDescription("The clips, zooms and other items of the project over time");
    setAttribute(Qt::WA_OpaquePaintEvent);
    playhead_ = new TimelinePlayheadWidget(this);
    playhead_->raise();
    if (document) {
        QPointer<TimelineWidget> self(this);
        document->observe([self](EditorDocument::Field field) {
            if (!self) return;
            using F = EditorDocument::Field;
            switch (field) {
            case F::project:
            case F::selection:
            case F::visibleTracks:
            case F::showWaveform:
            case F::waveform:
            case F::cutMode:
            case F::thumbnails:
            case F::aiStatus:
                QTimer::singleShot(0, self.data(), [self] {
                    if (self) {
                        self->update();
                        self->updatePlayhead();
                    }
                });
                break;
            default: break;
            }
        });
    }
}

void TimelineWidget::updatePlayhead() {
    if (!controller_.document()) return;
    controller_.layout(width(), height());
    const PlayheadPlacement placement = controller_.placePlayhead();
    playhead_->place(placement, height());
    if (placement.paged) update();
}

void TimelineWidget::zoomToLevel(double level) {
    controller_.zoomToLevel(level);
    update();
    updatePlayhead();
}
void TimelineWidget::zoomByFactor(double factor) {
    controller_.zoomByFactor(factor);
    update();
    updatePlayhead();
}
void TimelineWidget::zoomToFit() {
    controller_.zoomToFit();
    update();
    updatePlayhead();
}

void TimelineWidget::modifiersChanged(Qt::KeyboardModifiers modifiers) {
    controller_.optionHeld = modifiers.testFlag(Qt::AltModifier);
    updateCursorShape();
    update();
}

void TimelineWidget::resizeEvent(QResizeEvent*) {
    controller_.layout(width(), height());
    updatePlayhead();
}

void TimelineWidget::updateCursorShape() { setCursor(shapeOf(controller_.cursor())); }


// ---- Input ----------------------------------------------------------------------------------

void TimelineWidget::mouseMoveEvent(QMouseEvent* event) {
    const TimelinePoint p{event->position().x(), event->position().y()};
    if (event->buttons() & Qt::LeftButton) {
        if (controller_.mouseDragged(p, modifiersOf(event->modifiers()))) {
            update();
            updatePlayhead();
        }
        return;
    }
    controller_.mouseMoved(p, modifiersOf(event->modifiers()));
    updateCursorShape();
    update();
}

void TimelineWidget::pressAt(QMouseEvent* event, int clickCount) {
    if (event->button() != Qt::LeftButton) return;
    const TimelinePoint p{event->position().x(), event->position().y()};
    controller_.mouseDown(p, modifiersOf(event->modifiers()), clickCount);
    if (controller_.drag.kind == TimelineController::Drag::Kind::move) setCursor(Qt::ClosedHandCursor);
    update();
    updatePlayhead();
}

void TimelineWidget::mousePressEvent(QMouseEvent* event) { pressAt(event, 1); }
void TimelineWidget::mouseDoubleClickEvent(QMouseEvent* event) { pressAt(event, 2); }

void TimelineWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    endGesture();
}

void TimelineWidget::endGesture() {
    controller_.mouseUp();
    updateCursorShape();
    update();
    updatePlayhead();
}

void TimelineWidget::leaveEvent(QEvent*) {
    controller_.mouseExited();
    setCursor(Qt::ArrowCursor);
    update();
}

void TimelineWidget::wheelEvent(QWheelEvent* event) {
    const TimelinePoint p{event->position().x(), event->position().y()};
    const auto modifiers = modifiersOf(event->modifiers());
    const bool precise = !event->pixelDelta().isNull();
    double dx, dy;
    if (precise) {
        dx = event->pixelDelta().x();
        dy = event->pixelDelta().y();
    } else {
        dx = event->angleDelta().x() / 120.0;
        dy = event->angleDelta().y() / 120.0;
        // A notch zooms as far as 8 points of a trackpad would.
        if (modifiers.command) dy *= 8;
    }
    controller_.scrollWheel(p, dx, dy, precise, modifiers);
    update();
    updatePlayhead();
    event->accept();
}

bool TimelineWidget::event(QEvent* e) {
    if (e->type() == QEvent::NativeGesture) {
        auto* g = static_cast<QNativeGestureEvent*>(e);
        if (g->gestureType() == Qt::ZoomNativeGesture) {
            controller_.magnify({g->position().x(), g->position().y()}, g->value());
            update();
            updatePlayhead();
            return true;
        }
    }
    if (e->type() == QEvent::UngrabMouse && controller_.drag.kind != TimelineController::Drag::Kind::none) endGesture();
    return QWidget::event(e);
}

void TimelineWidget::hideEvent(QHideEvent* e) {
    if (controller_.drag.kind != TimelineController::Drag::Kind::none) endGesture();
    QWidget::hideEvent(e);
}

void TimelineWidget::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && !isActiveWindow() &&
        controller_.drag.kind != TimelineController::Drag::Kind::none)
        endGesture();
    QWidget::changeEvent(e);
}

namespace {
void fillMenu(QMenu* menu, const std::vector<TimelineMenuItem>& items) {
    for (const auto& item : items) {
        if (item.separator) {
            menu->addSeparator();
        } else if (!item.submenu.empty()) {
            fillMenu(menu->addMenu(qs(item.title)), item.submenu);
        } else {
            QAction* action = menu->addAction(qs(item.title));
            action->setCheckable(item.marked);
            action->setChecked(item.marked);
            action->setEnabled(item.enabled);
            QObject::connect(action, &QAction::triggered, menu, [run = item.action] {
                if (run) run();
            });
        }
    }
}
}  // namespace

QMenu* TimelineWidget::buildContextMenu(TimelinePoint p, QWidget* parent) {
    controller_.layout(width(), height());
    const auto items = controller_.contextMenu(p);
    if (items.empty()) return nullptr;
    auto* menu = new QMenu(parent);
    fillMenu(menu, items);
    return menu;
}

void TimelineWidget::contextMenuEvent(QContextMenuEvent* event) {
    if (controller_.drag.kind != TimelineController::Drag::Kind::none) endGesture();
    QMenu* menu = buildContextMenu({double(event->pos().x()), double(event->pos().y())}, this);
    update();
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace qm
