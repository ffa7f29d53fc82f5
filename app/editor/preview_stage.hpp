#pragma once
// The stage: the live preview in the middle of the editor, with the pill of the aspect,
// crop and quality controls floating under it. The preview view runs the engine's frame
// loop on a display-rate timer while it is visible and paints the frame the engine drew,
// fitted into the view with rounded corners.
#include <QTimer>
#include <QWidget>

#include <functional>

namespace qm {

class AppSettings;
class EditorDocument;
class IconButton;
class PreviewEngine;

class PreviewView : public QWidget {
public:
    PreviewView(PreviewEngine& engine, QWidget* parent = nullptr);
    // The refresh of one display frame (also called by tests to step the loop).
    void step();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void relayout();
    PreviewEngine& engine_;
    QTimer timer_;
    QRectF canvas_;
};

class PreviewStage : public QWidget {
public:
    // `settings` holds the preview's quality and power saving.
    PreviewStage(EditorDocument& document, PreviewEngine& engine, AppSettings& settings, QWidget* parent = nullptr);
    void refresh();
    PreviewView* view() const { return view_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void placePill();
    void chooseAspect();
    void chooseQuality();
    EditorDocument& document_;
    PreviewEngine& engine_;
    AppSettings& settings_;
    PreviewView* view_;
    QWidget* pill_;
    IconButton* aspect_;
    IconButton* crop_;
    IconButton* quality_;
};

}  // namespace qm
