#pragma once
// The timeline of an editor window: one widget that paints the ruler, flags, rows and row
// headers of the open project on every repaint, with the playhead as a child widget above
// it so that playback moves only the playhead. Pointer input goes to a TimelineController,
// which changes the project only through the document.
//
// Hosting it takes one line: `new TimelineWidget(document, transport, parent)`. The host
// calls updatePlayhead() when the preview's time moves, update() when its duration changes,
// and the zoom slots for the window's zoom keys and toolbar.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "app/timeline/timeline_controller.hpp"
#include "app/look/timeline_symbols.hpp"
#include "core/motion/timeline_mapper.hpp"

class QMenu;

namespace qm {

class TimelinePlayheadWidget : public QWidget {
public:
    explicit TimelinePlayheadWidget(QWidget* parent);
    void place(const PlayheadPlacement& placement, int height);
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    double badgeWidth_ = 0;
};

class TimelineWidget : public QWidget {
public:
    TimelineWidget(const std::shared_ptr<EditorDocument>& document, std::shared_ptr<TimelineTransport> transport,
                   QWidget* parent = nullptr);

    TimelineController& controller() { return controller_; }
    TimelinePlayheadWidget* playhead() const { return playhead_; }
    QSize sizeHint() const override { return {1136, 300}; }
    QSize minimumSizeHint() const override { return {300, 160}; }

    void updatePlayhead();
    void zoomToLevel(double level);
    void zoomByFactor(double factor);
    void zoomToFit();
    // The window's modifier keys changed (Alt shows the cut indicator).
    void modifiersChanged(Qt::KeyboardModifiers modifiers);
    // The menu the timeline shows for a secondary click at `p` (empty: none).
    QMenu* buildContextMenu(TimelinePoint p, QWidget* parent);
    // Ends a drag in progress as a release would.
    void endGesture();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void hideEvent(QHideEvent*) override;
    void changeEvent(QEvent*) override;
    bool event(QEvent*) override;

private:
    void updateCursorShape();
    void paintClipRow(QPainter& p, EditorDocument& doc, const TimelineMapper& mapper);
    void paintZoomRow(QPainter& p, EditorDocument& doc, const TimelineMapper& mapper);
    void paintLayoutRow(QPainter& p, EditorDocument& doc, const TimelineMapper& mapper, const TimelineRect& row);
    void paintMaskRow(QPainter& p, EditorDocument& doc, const TimelineMapper& mapper, const TimelineRect& row);
    void paintCalloutRow(QPainter& p, EditorDocument& doc, const TimelineMapper& mapper, const TimelineRect& row);
    void paintKeystrokeRow(QPainter& p, EditorDocument& doc, const TimelineRect& row);
    void paintHeaders(QPainter& p);
    void paintRowHeader(QPainter& p, const QString& symbol, const QString& title, const QColor& color,
                        const TimelineRect& row);
    void paintRowHint(QPainter& p, const QString& text, bool visible, const TimelineRect& row);
    struct Block {
        QColor color;
        bool selected = false, active = true, dashed = false;
        QString symbol;
        double symbolSize = 10, textSize = 11;
        QString text;
    };
    void paintBlock(QPainter& p, const TimelineRect& r, const Block& block);
    QImage symbol(const QString& name, double size, const QColor& color);
    QFont font(double size, int weight) const;
    void pressAt(QMouseEvent* event, int clickCount);

    TimelineController controller_;
    TimelinePlayheadWidget* playhead_ = nullptr;
    TimelineSymbolCache symbols_;
};

}  // namespace qm
