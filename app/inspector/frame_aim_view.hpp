#pragma once
// The control for aiming at a place on a still frame of the recording: a point, a free or
// fixed-ratio rectangle, a zoom area with the frame's proportions, or a round lens. The callout,
// zoom and mask editors and the crop sheet all use it. Every change of a drag is written at
// once through the owner's setters, in fractions of the frame; the owner decides what a write
// means (usually one coalesced undo step). The aim is drawn from the owner's getters, so
// `update()` after a change elsewhere (an undo, a slider) is all the owner has to do.
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/model/geometry.hpp"

namespace qm {

// Where a still frame is drawn in a view of `size`: the frame's proportions fitted and
// centred (16:9 while there is no picture).
QRectF fittedFrameRect(const std::optional<QImage>& image, QSize size);

class FrameAimView : public QWidget {
public:
    enum class Mode { point, rect, area, circle };
    explicit FrameAimView(QWidget* parent = nullptr);

    // The frame to show; none shows "Play or scrub to show a frame".
    void setImage(std::optional<QImage> image);
    const std::optional<QImage>& image() const { return image_; }
    bool hasImage() const { return image_.has_value(); }

    void setPointMode(std::function<Point2()> get, std::function<void(Point2)> set);
    void setRectMode(std::function<Rect2()> get, std::function<void(Rect2)> set,
                     std::optional<double> aspect = std::nullopt);
    void setAreaMode(std::function<Point2()> getCenter, std::function<void(Point2)> setCenter,
                     std::function<double()> getFraction, std::function<void(double)> setFraction, double lower,
                     double upper);
    void setCircleMode(std::function<Point2()> getCenter, std::function<void(Point2)> setCenter,
                       std::function<double()> getRadius, std::function<void(double)> setRadius, double scale,
                       double lower, double upper);
    Mode mode() const { return mode_; }

    // Circle mode: how much the lens magnifies; above 1 the frame under the lens is shown
    // magnified by it, as the export will show it.
    void setMagnification(std::function<double()> level);
    // Drawn at 40 % and ignoring the mouse (a mask whose moving areas are used instead).
    void setInactive(bool inactive);
    bool isInactive() const { return inactive_; }

    // The frame's rectangle in the widget: fitted inside a margin of half a handle.
    QRectF frameRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void endDrag();
    void dragTo(QPointF local, Qt::KeyboardModifiers modifiers);
    Point2 snapped(Point2 p, Qt::KeyboardModifiers modifiers) const;

    Mode mode_ = Mode::point;
    std::optional<QImage> image_;
    std::function<Point2()> getPoint_;
    std::function<void(Point2)> setPoint_;
    std::function<Rect2()> getRect_;
    std::function<void(Rect2)> setRect_;
    std::optional<double> aspect_;
    std::function<double()> getAmount_;
    std::function<void(double)> setAmount_;
    double scale_ = 1, lower_ = 0, upper_ = 1;
    std::function<double()> magnification_;
    bool inactive_ = false;

    // Drag state.
    bool pressed_ = false;
    bool started_ = false;
    QPointF start_;
    std::optional<Rect2> dragStart_;
    std::optional<int> handle_;
    std::optional<bool> resizing_;
    QPointF grabOffset_;
};

}  // namespace qm
