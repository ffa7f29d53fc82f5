#include "app/inspector/segment_frame_view.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/inspector/frame_aim_view.hpp"
#include "app/shell/theme.hpp"
#include "editor/frame_aim.hpp"

namespace qm {

SegmentFrameView::SegmentFrameView(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    setMinimumHeight(120);
    setMouseTracking(false);
}

void SegmentFrameView::setImage(std::optional<QImage> image) {
    image_ = std::move(image);
    update();
}

void SegmentFrameView::setInactive(bool inactive) {
    inactive_ = inactive;
    setAttribute(Qt::WA_TransparentForMouseEvents, inactive);
    update();
}

QRectF SegmentFrameView::frameRect() const { return fittedFrameRect(image_, size()); }

QRectF SegmentFrameView::aimRect(const QRectF& frame) const {
    const Size2 size{frame.width(), frame.height()};
    switch (mode_) {
        case Mode::rect:
            return {frame.x() + rect_.x * frame.width(), frame.y() + rect_.y * frame.height(),
                    rect_.width * frame.width(), rect_.height * frame.height()};
        case Mode::area: {
            const Rect2 a = FrameAim::drawnArea(size_, center_, size);
            return {frame.x() + a.x, frame.y() + a.y, a.width, a.height};
        }
        case Mode::circle: {
            const double r = size_ * radiusScale_ * frame.width();
            const QPointF c(frame.x() + center_.x * frame.width(), frame.y() + center_.y * frame.height());
            return {c.x() - r, c.y() - r, 2 * r, 2 * r};
        }
    }
    return {};
}

void SegmentFrameView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (inactive_) p.setOpacity(0.4);
    const QRectF frame = frameRect();
    QPainterPath clip;
    clip.addRoundedRect(frame, 8, 8);
    p.setClipPath(clip);
    if (image_ && !image_->isNull()) {
        p.drawImage(frame, *image_);
    } else {
        p.fillRect(frame, QColor(255, 255, 255, 12));
        p.setPen(Theme::textTertiary);
        p.drawText(frame, Qt::AlignCenter, "Play or scrub to show a frame");
    }
    const QRectF aim = aimRect(frame);
    if (mode_ == Mode::circle && magnification_ > 1 && image_ && !image_->isNull()) {
        // The lens shows the frame magnified around its centre.
        p.save();
        QPainterPath lens;
        lens.addEllipse(aim);
        p.setClipPath(lens, Qt::IntersectClip);
        const QPointF c = aim.center();
        p.translate(c);
        p.scale(magnification_, magnification_);
        p.translate(-c);
        p.drawImage(frame, *image_);
        p.restore();
    }
    // Everything outside the aim is dimmed.
    QPainterPath outside;
    outside.addRect(frame);
    QPainterPath inside;
    if (mode_ == Mode::circle)
        inside.addEllipse(aim);
    else
        inside.addRoundedRect(aim, 3, 3);
    p.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 110));
    p.setClipping(false);
    p.setPen(QPen(Theme::accent, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(inside);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    if (mode_ == Mode::circle) {
        const QPointF handle(aim.right(), aim.center().y());
        p.drawEllipse(handle, 5, 5);
    } else {
        for (const QPointF& c : {aim.topLeft(), aim.topRight(), aim.bottomLeft(), aim.bottomRight()})
            p.drawEllipse(c, 4.5, 4.5);
    }
    if (mode_ == Mode::area) {
        p.setPen(Theme::accent);
        QFont f = p.font();
        f.setPixelSize(11);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.drawText(aim.adjusted(6, 4, -6, -4), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdString(FrameAim::zoomLabel(size_)));
    }
}

void SegmentFrameView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QRectF frame = frameRect();
    if (frame.width() <= 0) return;
    dragging_ = true;
    pressAt_ = e->position();
    rectAtPress_ = rect_;
    centerAtPress_ = center_;
    sizeAtPress_ = size_;
    const QRectF aim = aimRect(frame);
    const Point2 local{pressAt_.x() - frame.x(), pressAt_.y() - frame.y()};
    switch (mode_) {
        case Mode::rect: corner_ = FrameAim::grabbedCorner(rect_, Size2{frame.width(), frame.height()}, local); break;
        case Mode::area: {
            const Rect2 r{(aim.x() - frame.x()) / frame.width(), (aim.y() - frame.y()) / frame.height(),
                          aim.width() / frame.width(), aim.height() / frame.height()};
            resizing_ = FrameAim::grabbedCorner(r, Size2{frame.width(), frame.height()}, local).has_value();
            break;
        }
        case Mode::circle: {
            const QPointF handle(aim.right(), aim.center().y());
            resizing_ = std::hypot(handle.x() - pressAt_.x(), handle.y() - pressAt_.y()) < FrameAim::grabDistance;
            break;
        }
    }
}

void SegmentFrameView::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    const QRectF frame = frameRect();
    const QPointF delta = e->position() - pressAt_;
    const bool free = e->modifiers() & Qt::ControlModifier;
    if (mode_ == Mode::rect) {
        // The drawn frame has the recording's proportions, so a ratio of drawn points is a
        // ratio of pixels.
        rect_ = FrameAim::dragRect(rectAtPress_, corner_, Point2{delta.x(), delta.y()},
                                   Size2{frame.width(), frame.height()}, aspect_);
        update();
        if (onRect) onRect(rect_);
        return;
    }
    if (resizing_) {
        const QPointF c(frame.x() + centerAtPress_.x * frame.width(), frame.y() + centerAtPress_.y * frame.height());
        const QPointF at = e->position();
        double size = 0;
        if (mode_ == Mode::area) {
            const double fx = 2 * std::abs(at.x() - c.x()) / frame.width();
            const double fy = 2 * std::abs(at.y() - c.y()) / frame.height();
            size = std::max(fx, fy);
        } else {
            size = std::hypot(at.x() - c.x(), at.y() - c.y()) / frame.width() / std::max(radiusScale_, 1e-6);
        }
        size_ = std::clamp(size, lower_, upper_);
        update();
        if (onSize) onSize(size_);
        return;
    }
    Point2 c{centerAtPress_.x + delta.x() / frame.width(), centerAtPress_.y + delta.y() / frame.height()};
    c.x = FrameAim::snap(std::clamp(c.x, 0.0, 1.0), free);
    c.y = FrameAim::snap(std::clamp(c.y, 0.0, 1.0), free);
    center_ = c;
    update();
    if (onCenter) onCenter(center_);
}

void SegmentFrameView::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
    resizing_ = false;
    corner_.reset();
}

}  // namespace qm
