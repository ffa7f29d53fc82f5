#pragma once
// The shared look of the floating controls: the dark dock background with its hairline, the
// one-line dock label, and the soft highlight of plain buttons under the pointer. When views
// are drawn into images (the interface snapshots) the dock is an opaque fill.
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>

class QPainter;

namespace qm {

namespace DockStyle {
// True only while the interface snapshots are drawn.
bool isSnapshot();
void setSnapshot(bool on);

// The dock's fill: Theme::surface at 0.95 in snapshots; on screen at 0.92 over what lies
// behind when windows can be translucent (nothing blurs it), else opaque.
QColor fill(bool translucentWindow);

// The white fill under a plain button: 0.14 while pressed, 0.07 under the pointer, else none.
double hoverHighlightAlpha(bool pressed, bool hover);
// The rounded rectangle (radius 13) of that highlight, drawn when it is not transparent.
void paintHoverHighlight(QPainter& painter, const QRectF& rect, bool pressed, bool hover);
}  // namespace DockStyle

// The dock background cut to `shape`, outlined in white at 0.1 with a one-point line, with a
// soft black shadow (0.3, radius 10, 4 points down) when `shadow` is set. The shadow needs
// room around the shape inside the painted area.
void paintDockMaterial(QPainter& painter, const QPainterPath& shape, bool shadow, bool translucentWindow = false);

// A capsule label on a dock background, 28 points high, its text one line at 13 points; a
// new text fades in over 0.15 s.
class DockLabel : public QWidget {
public:
    explicit DockLabel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    // A new text is fading in.
    bool fading() const { return fade_.state() == QAbstractAnimation::Running; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QString previous_;
    QVariantAnimation fade_;
};

}  // namespace qm
