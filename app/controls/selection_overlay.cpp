#include "app/controls/selection_overlay.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "app/controls/floating_panel.hpp"
#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "core/capture/screen_share.hpp"
#include "core/settings/user_defaults.hpp"
#include "platform/capture/capture_backend.hpp"

namespace qm {

namespace {

std::string lastAreaKey(const ScreenInfo& info) { return "lastArea." + std::to_string(info.displayID.value_or(0)); }

QRectF qrect(const Rect2& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

// ---- The controller -----------------------------------------------------------------------

SelectionOverlay::SelectionOverlay(RecordingMode mode, AppSettings& settings, std::vector<ScreenInfo> screens,
                                   Callbacks callbacks)
    : mode_(mode), settings_(settings), screens_(std::move(screens)), callbacks_(std::move(callbacks)) {}

SelectionOverlay::~SelectionOverlay() { dismiss(); }

void SelectionOverlay::begin() {
    for (QScreen* screen : QGuiApplication::screens()) {
        // The capture layer's display for this screen, matched by position.
        ScreenInfo info{std::nullopt, {double(screen->geometry().x()), double(screen->geometry().y()),
                                       double(screen->geometry().width()), double(screen->geometry().height())}};
        for (const ScreenInfo& s : screens_)
            if (s.frame.x == info.frame.x && s.frame.y == info.frame.y) info = s;
        auto* view = new OverlayView(*this, screen, info);
        views_.push_back(view);
        keepOffTaskbar(view);
        view->showFullScreen();
        view->raise();
        if (view->selection().area()) view->showAreaControls();
    }
    const auto open = views();
    OverlayView* key = open.empty() ? nullptr : open.front();
    for (OverlayView* view : open)
        if (view->geometry().contains(QCursor::pos())) {
            key = view;
            break;
        }
    if (key) {
        key->activateWindow();
        key->setFocus();
    }
}

std::vector<OverlayView*> SelectionOverlay::views() const {
    std::vector<OverlayView*> open;
    for (const auto& view : views_)
        if (view) open.push_back(view);
    return open;
}

void SelectionOverlay::dismiss() {
    for (OverlayView* view : views()) {
        view->detach();
        view->hide();
        view->deleteLater();
    }
    views_.clear();
}

bool SelectionOverlay::saveLastArea() {
    for (OverlayView* view : views())
        if (view->selection().area() && view->info().displayID) return view->recordArea();
    return false;
}

void SelectionOverlay::escapePressed() {
    if (mode_ == RecordingMode::area) {
        for (OverlayView* view : views()) {
            if (view->selection().area()) {
                view->clearArea();
                return;
            }
        }
    }
    if (callbacks_.onCancel) callbacks_.onCancel();
}

void SelectionOverlay::clearAreas(const OverlayView* except) {
    for (OverlayView* view : views())
        if (view != except && view->selection().area()) view->clearArea();
}

void SelectionOverlay::redrawAll() {
    for (OverlayView* view : views()) view->update();
}

void SelectionOverlay::windowsChanged() {
    if (mode() != RecordingMode::window) return;
    for (OverlayView* view : views()) view->refreshHover();
}

// ---- One screen ---------------------------------------------------------------------------

OverlayView::OverlayView(SelectionOverlay& controller, QScreen* screen, ScreenInfo info)
    // A plain window in the manager's full-screen state: managers put it above their panels and
    // give it exactly its screen's pixels (a utility window may not be full screen). The
    // floating panels are its transients and so stay above it.
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      controller_(&controller), screen_(screen), info_(std::move(info)),
      selection_({double(screen->geometry().width()), double(screen->geometry().height())}, screen->devicePixelRatio()) {
    setObjectName("selectionOverlay");
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(controller.mode() == RecordingMode::area ? Qt::CrossCursor : Qt::PointingHandCursor);
    setGeometry(screen->geometry());
    if (compositingAvailable()) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        still_ = controller.callbacks().still ? controller.callbacks().still(screen) : screen->grabWindow(0).toImage();
    }
    if (controller.mode() == RecordingMode::area) {
        const Json* saved = controller.settings().defaults().value(lastAreaKey(info_));
        if (saved && saved->is_string()) selection_.setArea(selection_.validSavedArea(saved->get<std::string>()));
    }
}

Point2 OverlayView::viewPoint(const QPointF& local) const { return viewPointFromWidget({local.x(), local.y()}, height()); }

bool OverlayView::recordArea() {
    const std::optional<Rect2> target = selection_.targetRect();
    if (!controller_ || controller_->mode() != RecordingMode::area || !target || !info_.displayID) return false;
    controller_->settings().defaults().set(lastAreaKey(info_), Json(rectText(*selection_.area())));
    if (controller_->callbacks().onSelect) controller_->callbacks().onSelect(CaptureTarget::area(*info_.displayID, *target), info_);
    return true;
}

void OverlayView::clearArea() {
    selection_.setArea(std::nullopt);
    if (controls_) controls_->hide();
    update();
}

void OverlayView::showAreaControls() {
    const std::optional<Rect2> area = selection_.area();
    if (!area) return;
    if (!controls_) {
        controls_ = new QWidget(this);
        controls_->setObjectName("areaControls");
        controls_->setAttribute(Qt::WA_StyledBackground);
        controls_->setStyleSheet(
            "#areaControls { background: rgba(26,26,26,0.94); border: 1px solid rgba(255,255,255,0.10); border-radius: 12px; }"
            "QLineEdit { background: rgba(255,255,255,0.08); color: white; border: 1px solid rgba(255,255,255,0.14);"
            " border-radius: 6px; padding: 3px 6px; font-size: 12px; }"
            "QLabel { color: rgba(255,255,255,0.6); font-size: 13px; }"
            "QPushButton { background: #ff5a4e; color: white; border: none; border-radius: 8px; padding: 0 12px;"
            " font-size: 12px; font-weight: 600; min-height: 28px; }"
            "QPushButton:hover { background: #ff6f64; }");
        auto* row = new QHBoxLayout(controls_);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(8);
        const auto field = [&](const QString& name) {
            auto* edit = new QLineEdit(controls_);
            edit->setObjectName(name);
            edit->setPlaceholderText(name == "width" ? "W" : "H");
            edit->setValidator(new QIntValidator(0, 100000, edit));
            edit->setFixedWidth(58);
            edit->setAlignment(Qt::AlignCenter);
            connect(edit, &QLineEdit::returnPressed, this,
                    [this] { applySize(widthField_->text().toInt(), heightField_->text().toInt()); });
            return edit;
        };
        widthField_ = field("width");
        heightField_ = field("height");
        row->addWidget(widthField_);
        row->addWidget(new QLabel("\u00d7", controls_));
        row->addWidget(heightField_);
        auto* record = new QPushButton("Record", controls_);
        record->setIcon(QIcon(iconPixmap(Icon::record, 14, Qt::white)));
        record->setObjectName("recordArea");
        record->setCursor(Qt::PointingHandCursor);
        connect(record, &QPushButton::clicked, this, [this] { recordArea(); });
        row->addWidget(record);
    }
    widthField_->setText(QString::number(static_cast<long long>(area->width)));
    heightField_->setText(QString::number(static_cast<long long>(area->height)));
    controls_->adjustSize();
    const QSize size = controls_->sizeHint();
    const Rect2 frame = *selection_.controlsFrame({double(size.width()), double(size.height())});
    const Rect2 w = widgetRectFromView(frame, height());
    controls_->setGeometry(QRect(int(w.x), int(w.y), size.width(), size.height()));
    controls_->show();
    controls_->raise();
}

void OverlayView::applySize(int width, int height) {
    selection_.applySize(width, height);
    showAreaControls();
    update();
}

void OverlayView::refreshHover() {
    if (!underMouse()) return;
    updateHover(mapFromGlobal(QCursor::pos()));
}

void OverlayView::updateHover(const QPointF& local) {
    hover_.reset();
    if (!controller_) return;
    const QPointF global = mapToGlobal(local);
    if (controller_->callbacks().windows) {
        for (const auto& window : controller_->callbacks().windows()) {
            const Rect2& r = window.second;
            if (global.x() >= r.x && global.x() < r.x + r.width && global.y() >= r.y && global.y() < r.y + r.height) {
                hover_ = window;
                break;
            }
        }
    }
    update();
}

void OverlayView::mouseMoveEvent(QMouseEvent* event) {
    if (!controller_) return;
    switch (controller_->mode()) {
    case RecordingMode::display: controller_->redrawAll(); return;
    case RecordingMode::window: updateHover(event->position()); return;
    case RecordingMode::device: return;
    case RecordingMode::area: break;
    }
    if (event->buttons() & Qt::LeftButton) {
        selection_.mouseDragged(viewPoint(event->position()));
        update();
        return;
    }
    setCursor(selection_.overArea(viewPoint(event->position())) ? Qt::OpenHandCursor : Qt::CrossCursor);
}

void OverlayView::mousePressEvent(QMouseEvent* event) {
    if (!controller_) return;
    const auto& onSelect = controller_->callbacks().onSelect;
    switch (controller_->mode()) {
    case RecordingMode::display:
        if (info_.displayID && onSelect) onSelect(CaptureTarget::display(*info_.displayID), info_);
        return;
    case RecordingMode::window:
        updateHover(event->position());
        if (hover_ && onSelect) onSelect(CaptureTarget::window(hover_->first.id), info_);
        return;
    case RecordingMode::device: return;
    case RecordingMode::area: break;
    }
    if (event->button() != Qt::LeftButton) return;
    controller_->clearAreas(this);
    selection_.mouseDown(viewPoint(event->position()));
    if (selection_.gesture() == AreaSelection::Gesture::moving) setCursor(Qt::ClosedHandCursor);
    if (selection_.gesture() == AreaSelection::Gesture::creating && controls_) controls_->hide();
    activateWindow();
    setFocus();
    update();
}

void OverlayView::mouseReleaseEvent(QMouseEvent*) {
    if (!controller_) return;
    if (controller_->mode() != RecordingMode::area) return;
    selection_.mouseUp();
    if (selection_.area())
        showAreaControls();
    else if (controls_)
        controls_->hide();
    setCursor(Qt::CrossCursor);
    update();
}

void OverlayView::keyPressEvent(QKeyEvent* event) {
    if (!controller_) return;
    if (event->key() == Qt::Key_Escape) {
        controller_->escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OverlayView::drawLabel(QPainter& p, const QString& title, const QString& subtitle, const QPointF& c) {
    QFont titleFont = font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::DemiBold);
    QFont subFont = font();
    subFont.setPixelSize(13);
    const QFontMetricsF tm(titleFont), sm(subFont);
    const double tw = tm.horizontalAdvance(title), sw = subtitle.isEmpty() ? 0 : sm.horizontalAdvance(subtitle);
    const double th = tm.height(), sh = subtitle.isEmpty() ? 0 : sm.height();
    const QRectF box(c.x() - (std::max(tw, sw) + 48) / 2, c.y() - (th + sh + 30) / 2, std::max(tw, sw) + 48, th + sh + 30);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.08, 0.08, 0.08, 0.88));
    p.drawRoundedRect(box, 14, 14);
    p.setFont(titleFont);
    p.setPen(Qt::white);
    p.drawText(QRectF(box.x(), box.y() + 14, box.width(), th), Qt::AlignHCenter | Qt::AlignTop, title);
    if (!subtitle.isEmpty()) {
        p.setFont(subFont);
        p.setPen(QColor::fromRgbF(1, 1, 1, 0.7));
        p.drawText(QRectF(box.x(), box.y() + 14 + th + 2, box.width(), sh), Qt::AlignHCenter | Qt::AlignTop, subtitle);
    }
}

void OverlayView::paintEvent(QPaintEvent*) {
    if (!controller_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const auto under = [&] {
        if (still_.isNull()) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(bounds, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            p.drawImage(bounds, still_);
        }
    };
    // Shows the screen itself inside `shape` (the veil is cut away there).
    const auto reveal = [&](const QPainterPath& shape) {
        p.save();
        p.setClipPath(shape);
        under();
        p.restore();
    };
    const bool pointerHere = geometry().contains(QCursor::pos());
    under();
    switch (controller_->mode()) {
    case RecordingMode::device: return;
    case RecordingMode::display:
        if (pointerHere) {
            QColor tint = Theme::nsAccent;
            tint.setAlphaF(0.2f);
            p.fillRect(bounds, tint);
            p.setPen(QPen(Theme::nsAccent, 4));
            p.setBrush(Qt::NoBrush);
            p.drawRect(bounds.adjusted(2, 2, -2, -2));
            const QString name = !screen_ || screen_->name().isEmpty() ? "Display" : screen_->name();
            drawLabel(p, "Click to record this display",
                      QString::fromStdString(displaySubtitle(name.toStdString(), {bounds.width(), bounds.height()},
                                                             screen_ ? screen_->devicePixelRatio() : 1.0)),
                      bounds.center());
        } else {
            p.fillRect(bounds, QColor::fromRgbF(0, 0, 0, 0.35f));
        }
        return;
    case RecordingMode::window:
        p.fillRect(bounds, QColor::fromRgbF(0, 0, 0, 0.28f));
        if (sessionCaptureBackend() == CaptureBackend::portal) {
            // Wayland lets no program see or pick another's window: the desktop's own dialog does.
            const bool restores = storedShareChoice(controller_->settings().defaults(), ScreenShareKind::window) ==
                                  ShareChoice::restoresLast;
            drawLabel(p,
                      restores ? "Click to record the window you shared last time"
                               : "Click, and the desktop's own dialog will ask which window to record",
                      restores ? "To pick another, choose Options \u203a Choose another screen or window\u2026"
                               : "Wayland shows no program the other windows, so they cannot be clicked here",
                      bounds.center());
        } else if (hover_) {
            const QRectF r = qrect(hover_->second).translated(-geometry().topLeft());
            QPainterPath shape;
            shape.addRoundedRect(r, 10, 10);
            reveal(shape);
            QColor tint = Theme::nsAccent;
            tint.setAlphaF(0.14f);
            p.fillPath(shape, tint);
            p.setPen(QPen(Theme::nsAccent, 3));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
            const WindowEntry& e = hover_->first;
            const QString title = QString::fromStdString(e.title.empty() ? e.app : e.title);
            const QString sub = QString::fromStdString(e.app + " \u00b7 " + sizeBadgeText(hover_->second.size()) + " \u00b7 Click to record");
            drawLabel(p, title, sub, r.center());
        } else if (pointerHere) {
            drawLabel(p, "Click a window to record it", "For apps in full screen, use Display instead", bounds.center());
        }
        return;
    case RecordingMode::area: break;
    }
    p.fillRect(bounds, QColor::fromRgbF(0, 0, 0, 0.45f));
    const std::optional<Rect2> area = selection_.area();
    if (!area) {
        if (pointerHere) drawLabel(p, "Drag to select an area", {}, bounds.center());
        return;
    }
    const QRectF a = qrect(widgetRectFromView(*area, height()));
    QPainterPath shape;
    shape.addRect(a);
    reveal(shape);
    p.setPen(QPen(Theme::nsAccent, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(a);
    p.setPen(QPen(Theme::nsAccent, 1.5));
    p.setBrush(Qt::white);
    for (const Rect2& h : AreaSelection::handleRects(*area)) p.drawEllipse(qrect(widgetRectFromView(h, height())));
    if (selection_.gesture() != AreaSelection::Gesture::none) {
        QFont badgeFont = font();
        badgeFont.setPixelSize(12);
        badgeFont.setWeight(QFont::Medium);
        badgeFont.setStyleHint(QFont::Monospace);
        const QString text = QString::fromStdString(sizeBadgeText(area->size()));
        const QFontMetricsF m(badgeFont);
        const QSizeF s(m.horizontalAdvance(text), m.height());
        const QRectF badge(a.center().x() - s.width() / 2 - 8, a.center().y() - s.height() / 2 - 4, s.width() + 16,
                           s.height() + 8);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.7f));
        p.drawRoundedRect(badge, 6, 6);
        p.setFont(badgeFont);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, text);
    }
}

}  // namespace qm
