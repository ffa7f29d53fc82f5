#include "app/inspector/frame_aim_view.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/look/theme.hpp"
#include "editor/frame_aim.hpp"

namespace qm {

namespace {
const QColor kAccent(61, 220, 151);
}

FrameAimView::FrameAimView(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(120);
    setCursor(Qt::CrossCursor);
}

void FrameAimView::setImage(std::optional<QImage> image) {
    image_ = std::move(image);
    update();
}

void FrameAimView::setPointMode(std::function<Point2()> get, std::function<void(Point2)> set) {
    mode_ = Mode::point;
    getPoint_ = std::move(get);
    setPoint_ = std::move(set);
    update();
}

void FrameAimView::setRectMode(std::function<Rect2()> get, std::function<void(Rect2)> set,
                               std::optional<double> aspect) {
    mode_ = Mode::rect;
    getRect_ = std::move(get);
    setRect_ = std::move(set);
    aspect_ = aspect;
    update();
}

void FrameAimView::setAreaMode(std::function<Point2()> getCenter, std::function<void(Point2)> setCenter,
                               std::function<double()> getFraction, std::function<void(double)> setFraction,
                               double lower, double upper) {
    mode_ = Mode::area;
    getPoint_ = std::move(getCenter);
    setPoint_ = std::move(setCenter);
    getAmount_ = std::move(getFraction);
    setAmount_ = std::move(setFraction);
    lower_ = lower;
    upper_ = upper;
    update();
}

void FrameAimView::setCircleMode(std::function<Point2()> getCenter, std::function<void(Point2)> setCenter,
                                 std::function<double()> getRadius, std::function<void(double)> setRadius, double scale,
                                 double lower, double upper) {
    mode_ = Mode::circle;
    getPoint_ = std::move(getCenter);
    setPoint_ = std::move(setCenter);
    getAmount_ = std::move(getRadius);
    setAmount_ = std::move(setRadius);
    scale_ = scale;
    lower_ = lower;
    upper_ = upper;
    update();
}

void FrameAimView::setMagnification(std::function<double()> level) {
    magnification_ = std::move(level);
    update();
}

void FrameAimView::setInactive(bool inactive) {
    inactive_ = inactive;
    setAttribute(Qt::WA_TransparentForMouseEvents, inactive);
    if (inactive) endDrag();
    update();
}

QRectF fittedFrameRect(const std::optional<QImage>& image, QSize size) {
    std::optional<Size2> pixels;
    if (image && !image->isNull()) pixels = Size2{double(image->width()), double(image->height())};
    const Rect2 r = FrameAim::fitFrame(pixels, Size2{double(size.width()), double(size.height())});
    return {r.x, r.y, r.width, r.height};
}

QRectF FrameAimView::frameRect() const {
    // Room for half a handle (12 pt and its ring) all round, so that the handles of an aim on
    // the frame's edge (a crop of the whole frame, say) are drawn whole.
    constexpr int margin = 7;
    return fittedFrameRect(image_, size() - QSize(2 * margin, 2 * margin)).translated(margin, margin);
}

void FrameAimView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (inactive_) p.setOpacity(0.4);
    const QRectF frame = frameRect();
    const double W = frame.width(), H = frame.height();
    p.translate(frame.topLeft());
    const QRectF local(0, 0, W, H);
    {
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(local, 6, 6);
        p.setClipPath(clip);
        if (image_ && !image_->isNull()) {
            p.drawImage(local, *image_);
        } else {
            p.fillRect(local, QColor(255, 255, 255, 15));
            QFont f = font();
            f.setPointSizeF(9);
            p.setFont(f);
            p.setPen(QColor(255, 255, 255, 102));
            p.drawText(local, Qt::AlignCenter, "Play or scrub to show a frame");
        }
        p.restore();
    }
    const QPen ring(kAccent, 2);
    auto dim = [&](const QRectF& hole, int alpha) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addRect(local);
        path.addRect(hole);
        p.fillPath(path, QColor(0, 0, 0, alpha));
    };
    auto disc = [&](QPointF c, double d, const QColor& fill, const QPen& pen) {
        p.setPen(pen);
        p.setBrush(fill);
        p.drawEllipse(c, d / 2, d / 2);
    };
    switch (mode_) {
        case Mode::point: {
            if (!getPoint_) break;
            const Point2 pt = getPoint_();
            const QPointF c(pt.x * W, pt.y * H);
            disc(c, 24, QColor(0, 0, 0, 50), Qt::NoPen);  // soft shadow
            disc(c, 18, kAccent, QPen(Qt::white, 2));
            break;
        }
        case Mode::rect: {
            if (!getRect_) break;
            const Rect2 r = getRect_();
            const QRectF box(r.x * W, r.y * H, r.width * W, r.height * H);
            dim(box, 128);
            p.setPen(ring);
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
            for (QPointF c : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
                disc(c, 12, Qt::white, ring);
            break;
        }
        case Mode::area: {
            if (!getPoint_ || !getAmount_) break;
            const double f = getAmount_();
            const Rect2 a = FrameAim::drawnArea(f, getPoint_(), Size2{W, H});
            const QRectF box(a.x, a.y, a.width, a.height);
            dim(box, 115);
            p.setPen(ring);
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
            disc(box.center(), 14, kAccent, QPen(Qt::white, 2));
            for (QPointF c : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
                p.setPen(ring);
                p.setBrush(Qt::white);
                p.drawRoundedRect(QRectF(c.x() - 5.5, c.y() - 5.5, 11, 11), 2, 2);
            }
            QFont f2 = font();
            f2.setPointSizeF(8.5);
            f2.setWeight(QFont::DemiBold);
            p.setFont(f2);
            const QString label = QString::fromStdString(FrameAim::zoomLabel(f));
            const QFontMetricsF fm(f2);
            const QRectF tag(box.left() + 4, box.top() + 4, fm.horizontalAdvance(label) + 10, fm.height() + 4);
            p.setPen(Qt::NoPen);
            p.setBrush(kAccent);
            p.drawRoundedRect(tag, 4, 4);
            p.setPen(QColor(6, 35, 24));
            p.drawText(tag, Qt::AlignCenter, label);
            break;
        }
        case Mode::circle: {
            if (!getPoint_ || !getAmount_) break;
            const Point2 c0 = getPoint_();
            const QPointF c(c0.x * W, c0.y * H);
            const double r = scale_ * getAmount_() * W;
            const double level = magnification_ ? magnification_() : 1;
            if (level > 1 && image_ && !image_->isNull()) {
                // What lies under the lens, magnified around its centre.
                p.save();
                QPainterPath lens;
                lens.addEllipse(c, r, r);
                p.setClipPath(lens);
                p.translate(c);
                p.scale(level, level);
                p.translate(-c);
                p.drawImage(local, *image_);
                p.restore();
            }
            p.setPen(ring);
            p.setBrush(QColor(kAccent.red(), kAccent.green(), kAccent.blue(), 46));
            p.drawEllipse(c, r, r);
            disc(c, 12, kAccent, QPen(Qt::white, 2));
            disc(c + QPointF(0.7071 * r, 0.7071 * r), 12, Qt::white, ring);
            break;
        }
    }
}

Point2 FrameAimView::snapped(Point2 pt, Qt::KeyboardModifiers modifiers) const {
    const bool held = modifiers & Qt::ControlModifier;
    return {FrameAim::snap(std::clamp(pt.x, 0.0, 1.0), held), FrameAim::snap(std::clamp(pt.y, 0.0, 1.0), held)};
}

void FrameAimView::mousePressEvent(QMouseEvent* e) {
    const QRectF frame = frameRect();
    if (inactive_ || e->button() != Qt::LeftButton || !frame.contains(e->position())) return;
    pressed_ = true;
    started_ = false;
    start_ = e->position() - frame.topLeft();
    // A click already counts as a change everywhere but on a rectangle.
    if (mode_ != Mode::rect) dragTo(e->position(), e->modifiers());
}

void FrameAimView::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_) return;
    if (mode_ == Mode::rect && !started_) {
        const QPointF d = e->position() - frameRect().topLeft() - start_;
        if (std::hypot(d.x(), d.y()) < 1) return;
    }
    dragTo(e->position(), e->modifiers());
}

void FrameAimView::mouseReleaseEvent(QMouseEvent*) { endDrag(); }

void FrameAimView::endDrag() {
    pressed_ = false;
    started_ = false;
    dragStart_.reset();
    handle_.reset();
    resizing_.reset();
}

void FrameAimView::dragTo(QPointF position, Qt::KeyboardModifiers modifiers) {
    const QRectF frame = frameRect();
    const double W = frame.width(), H = frame.height();
    if (!(W > 0 && H > 0)) return;
    const QPointF current = position - frame.topLeft();
    const bool first = !started_;
    started_ = true;
    switch (mode_) {
        case Mode::point:
            if (setPoint_) setPoint_(snapped({current.x() / W, current.y() / H}, modifiers));
            break;
        case Mode::rect: {
            if (!getRect_ || !setRect_) break;
            if (first) {
                dragStart_ = getRect_();
                handle_ = FrameAim::grabbedCorner(*dragStart_, {W, H}, {start_.x(), start_.y()});
            }
            const QPointF t = current - start_;
            setRect_(FrameAim::dragRect(*dragStart_, handle_, {t.x(), t.y()}, {W, H}, aspect_));
            break;
        }
        case Mode::area:
        case Mode::circle: {
            if (!getPoint_ || !getAmount_) break;
            const Point2 stored = getPoint_();
            QPointF centre;
            double reach = 0;  // lens radius in points
            Rect2 area{};
            if (mode_ == Mode::area) {
                area = FrameAim::drawnArea(getAmount_(), stored, {W, H});
                centre = QPointF(area.x + area.width / 2, area.y + area.height / 2);
            } else {
                centre = QPointF(stored.x * W, stored.y * H);
                reach = scale_ * getAmount_() * W;
            }
            if (first) {
                if (mode_ == Mode::area) {
                    bool near = false;
                    for (QPointF c : {QPointF(area.x, area.y), QPointF(area.x + area.width, area.y),
                                      QPointF(area.x, area.y + area.height),
                                      QPointF(area.x + area.width, area.y + area.height)})
                        near |= std::hypot(c.x() - start_.x(), c.y() - start_.y()) < FrameAim::grabDistance;
                    resizing_ = near;
                    grabOffset_ = start_ - centre;
                    const QRectF box(area.x, area.y, area.width, area.height);
                    if (!near && !box.contains(start_)) grabOffset_ = {};
                } else {
                    const QPointF handle = centre + QPointF(0.7071 * reach, 0.7071 * reach);
                    resizing_ = std::hypot(handle.x() - start_.x(), handle.y() - start_.y()) < FrameAim::grabDistance;
                    const QPointF d = start_ - centre;
                    grabOffset_ = std::hypot(d.x(), d.y()) < reach ? d : QPointF();
                }
            }
            if (*resizing_) {
                const QPointF d = current - centre;
                double value;
                if (mode_ == Mode::area)
                    value = std::max(2 * std::abs(d.x()) / W, 2 * std::abs(d.y()) / H);
                else
                    value = std::hypot(d.x(), d.y()) / (scale_ * W);
                if (setAmount_) setAmount_(std::clamp(value, lower_, upper_));
            } else {
                const QPointF c = current - grabOffset_;
                if (setPoint_) setPoint_(snapped({c.x() / W, c.y() / H}, modifiers));
            }
            break;
        }
    }
    update();
}

}  // namespace qm
