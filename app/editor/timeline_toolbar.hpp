#pragma once
// The row of timeline tools over the timeline: the cut tool and the add buttons, callout
// and tidy menus on the left, the transport in the middle, the waveform switch, preview
// speed and timeline zoom on the right. Narrower than 1360 points it drops its titles.
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QSlider;

namespace qm {

class AIMagicButton;
class EditorDocument;
class IconButton;
class PreviewEngine;

class TimelineToolbar : public QWidget {
public:
    static constexpr int height = 50;
    // `aiReady` tells whether the AI service has an address to use.
    TimelineToolbar(EditorDocument& document, PreviewEngine& engine, std::function<bool()> aiReady,
                    QWidget* parent = nullptr);
    void refresh();
    // Refreshes only the time readouts and the play button.
    void refreshTransport();
    bool isCompact() const { return compact_; }
    // Heard with the timeline zoom: a level 0…1, or fit.
    std::function<void(double level, bool fit)> onTimelineZoom;
    // Heard on a click of the AI magic button while it is idle.
    std::function<void()> onAIMagic;
    // Shows the AI magic command's progress text (none while idle).
    void refreshAIStatus();
    AIMagicButton* aiButton() const { return ai_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Coming back to the window (from Settings, say) re-reads whether an AI service is set up.
    void changeEvent(QEvent* event) override;

private:
    void jumpToEdit(bool forward);
    void applyCompact();
    EditorDocument& document_;
    PreviewEngine& engine_;
    std::function<bool()> aiReady_;
    bool compact_ = false;
    IconButton* cut_;
    std::vector<IconButton*> titled_;
    IconButton* layout_;
    QLabel* time_;
    QLabel* duration_;
    IconButton* play_;
    IconButton* waveform_;
    IconButton* speed_;
    QSlider* zoom_;
    // The AI magic button's glow reaches past the pill, so the button is placed by hand over
    // a slot of the pill's size in the row, beneath its neighbours.
    AIMagicButton* ai_;
    QWidget* aiSlot_;
    void placeAIButton();
};

}  // namespace qm
