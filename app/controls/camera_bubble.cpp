#include "app/controls/camera_bubble.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include <cmath>

#include "app/controls/recording_panel_models.hpp"
#include "render/camera_layer.hpp"

namespace qm {

namespace {

// The bubble's window: square, and resizable from a corner ring near its edge.
class BubbleWindow : public FloatingPanel {
public:
    BubbleWindow() : FloatingPanel(CameraPreviewPanel::initialSide / 2.0) {
        setDrawsDock(false);
        setMinimumSize(static_cast<int>(bubbleMinSide), static_cast<int>(bubbleMinSide));
        setMaximumSize(static_cast<int>(bubbleMaxSide), static_cast<int>(bubbleMaxSide));
        resize(CameraPreviewPanel::initialSide, CameraPreviewPanel::initialSide);
        setMouseTracking(true);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // Keep the window square: the side follows the larger change, within the limits.
        const int side = static_cast<int>(clampBubbleSide(std::max(width(), height())));
        if (width() != side || height() != side) {
            resize(side, side);
            return;
        }
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        setShape(circle);
        FloatingPanel::resizeEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && nearEdge(event->position())) {
            resizing_ = true;
            pressSide_ = width();
            pressPoint_ = event->globalPosition();
            if (windowHandle() && windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge)) resizing_ = false;
            return;
        }
        FloatingPanel::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (resizing_) {
            const QPointF d = event->globalPosition() - pressPoint_;
            const int side = static_cast<int>(clampBubbleSide(pressSide_ + std::max(d.x(), d.y())));
            resize(side, side);
            return;
        }
        setCursor(nearEdge(event->position()) ? Qt::SizeFDiagCursor : Qt::OpenHandCursor);
        FloatingPanel::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        resizing_ = false;
        FloatingPanel::mouseReleaseEvent(event);
    }

private:
    // The outer ring of the circle's lower-right quarter resizes.
    bool nearEdge(const QPointF& p) const {
        const QPointF c(width() / 2.0, height() / 2.0);
        const double r = width() / 2.0;
        const double d = std::hypot(p.x() - c.x(), p.y() - c.y());
        return d > r - 12 && p.x() > c.x() && p.y() > c.y();
    }
    bool resizing_ = false;
    int pressSide_ = 0;
    QPointF pressPoint_;
};

}  // namespace

PreviewHostView::PreviewHostView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Drags on the picture reach the window, which moves.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

PreviewHostView::~PreviewHostView() { attach(nullptr); }

void PreviewHostView::attach(CameraPreviewFeed* feed) {
    if (feed == feed_ && (feed == nullptr || token_ != 0)) return;
    if (feed_ && token_ != 0) feed_->unwatch(token_);
    feed_ = feed;
    token_ = 0;
    picture_ = QImage();
    update();
    if (!feed_) return;
    std::weak_ptr<bool> alive = alive_;
    token_ = feed_->watch([this, alive](std::shared_ptr<const PixelBuffer> picture) {
        if (!picture) return;
        QMetaObject::invokeMethod(
            qApp,
            [this, alive, picture] {
                if (alive.expired() || !feed_) return;
                setPicture(*picture);
            },
            Qt::QueuedConnection);
    });
    ++watchesMade_;
}

void PreviewHostView::setPicture(const PixelBuffer& buffer) {
    if (buffer.width <= 0 || buffer.height <= 0) return;
    // BGRA premultiplied in memory is Qt's premultiplied 32-bit format on little-endian.
    picture_ = QImage(buffer.bytes.data(), buffer.width, buffer.height, static_cast<qsizetype>(buffer.bytesPerRow),
                      QImage::Format_ARGB32_Premultiplied)
                   .copy();
    update();
}

void PreviewHostView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double side = std::min(width(), height());
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    QPainterPath clip;
    clip.addEllipse(circle);
    p.setClipPath(clip);
    p.fillRect(circle, Qt::black);
    if (!picture_.isNull()) {
        const Rect2 source = cameraSourceRect({static_cast<double>(picture_.width()), static_cast<double>(picture_.height())},
                                              {circle.width(), circle.height()}, std::nullopt);
        const QRectF from(source.x * picture_.width(), source.y * picture_.height(), source.width * picture_.width(),
                          source.height * picture_.height());
        // Mirrored, as the presenter expects to see themself.
        p.save();
        p.translate(circle.center().x() * 2, 0);
        p.scale(-1, 1);
        p.drawImage(circle, picture_, from);
        p.restore();
    }
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.18f), 1.5));
    p.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
}

CameraPreviewPanel::CameraPreviewPanel() : panel_(std::make_unique<BubbleWindow>()) {
    panel_->setObjectName("cameraBubble");
    panel_->setWindowTitle("Camera");
    auto* layout = new QHBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    host_ = new PreviewHostView(panel_.get());
    layout->addWidget(host_);
}

CameraPreviewPanel::~CameraPreviewPanel() { host_->attach(nullptr); }

void CameraPreviewPanel::show(CameraPreviewFeed* feed) {
    host_->attach(feed);
    QPoint at = panel_->pos();
    if (!panel_->isVisible()) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect a = screen->availableGeometry();
            const Point2 origin = bubbleOrigin({static_cast<double>(a.x()), static_cast<double>(a.y()),
                                                static_cast<double>(a.width()), static_cast<double>(a.height())},
                                               {static_cast<double>(panel_->width()), static_cast<double>(panel_->height())});
            at = QPoint(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)));
        }
    }
    panel_->orderFront(at);
}

void CameraPreviewPanel::hide() {
    panel_->orderOut();
    host_->attach(nullptr);
}

}  // namespace qm
