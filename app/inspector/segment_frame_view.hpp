#pragma once
// A still frame of the recording with an aim drawn over it, as the segment editors and the
// crop sheet use it: a rectangle (masks, the crop), a zoom area of a given share of the frame,
// or a lens circle. Drags write through the callbacks continuously; without a frame the view
// shows "Play or scrub to show a frame".
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/model/geometry.hpp"

namespace qm {

class SegmentFrameView : public QWidget {
public:
    enum class Mode { rect, area, circle };

    explicit SegmentFrameView(Mode mode, QWidget* parent = nullptr);

    void setImage(std::optional<QImage> image);
    bool hasImage() const { return image_.has_value(); }

    // rect: the normalized rectangle; `aspect` (pixel width / height) holds resizes to a ratio.
    void setRect(const Rect2& rect) { rect_ = rect, update(); }
    void setAspect(std::optional<double> aspect) { aspect_ = aspect; }
    std::function<void(const Rect2&)> onRect;

    // area and circle: the centre (fractions) and the area's share of the frame or the
    // circle's normalized radius, each kept within its range.
    void setCenter(Point2 c) { center_ = c, update(); }
    void setSize(double size) { size_ = size, update(); }
    void setSizeRange(double lower, double upper) { lower_ = lower, upper_ = upper; }
    // circle: normalized radius times this scale is the radius in frame widths.
    void setRadiusScale(double scale) { radiusScale_ = scale; }
    // circle: how much the lens magnifies what lies under it.
    void setMagnification(double level) { magnification_ = level, update(); }
    std::function<void(Point2)> onCenter;
    std::function<void(double)> onSize;

    // Drawn at 40 % and ignoring the mouse (a mask whose moving areas are used instead).
    void setInactive(bool inactive);

    // The rectangle the frame is drawn in, for tests that drive the mouse.
    QRectF frameRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QRectF aimRect(const QRectF& frame) const;

    Mode mode_;
    std::optional<QImage> image_;
    Rect2 rect_ = Rect2::unit;
    std::optional<double> aspect_;
    Point2 center_ = Point2::center;
    double size_ = 0.5;
    double lower_ = 0.05, upper_ = 1;
    double radiusScale_ = 1;
    double magnification_ = 1;
    bool inactive_ = false;

    // The drag in progress.
    bool dragging_ = false;
    QPointF pressAt_;
    Rect2 rectAtPress_;
    Point2 centerAtPress_;
    double sizeAtPress_ = 0;
    std::optional<int> corner_;
    bool resizing_ = false;
};

}  // namespace qm
