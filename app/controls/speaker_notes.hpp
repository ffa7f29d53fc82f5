#pragma once
// The speaker notes: a floating window where the presenter writes talking points, which
// scroll upwards like a prompter while recording. The text and the prompter's speed, size
// and background opacity are settings, so they outlast the window and the run.
#include <QTimer>
#include <QWidget>

#include <memory>

#include "app/controls/floating_panel.hpp"
#include "app/controls/recording_panel_models.hpp"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace qm {

// The notes as they scroll: one block of text, moved up by the model's offset, clipped.
class PrompterView : public QWidget {
public:
    PrompterView(SpeakerNotesModel& model, AppSettings& settings, QWidget* parent = nullptr);
    // The text's own height at the present width.
    double textHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SpeakerNotesModel& model_;
    AppSettings& settings_;
};

class SpeakerNotesView : public QWidget {
public:
    SpeakerNotesView(SpeakerNotesModel& model, AppSettings& settings, QWidget* parent = nullptr);
    ~SpeakerNotesView() override;

    // One step of the prompter's 1/30 s timer.
    void step();
    void refresh();

    QPushButton* primaryButton() const { return primary_; }
    QPushButton* stopButton() const { return stop_; }
    QToolButton* closeButton() const { return close_; }
    QToolButton* settingsButton() const { return settingsButton_; }
    QPlainTextEdit* editor() const { return editor_; }
    PrompterView* prompter() const { return prompter_; }
    // The settings popover and its three sliders ("speed", "opacity", "fontSize").
    QFrame* settingsPopover() const { return popover_; }
    QSlider* slider(const QString& name) const;
    void toggleSettings();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SpeakerNotesModel& model_;
    AppSettings& settings_;
    int observer_ = 0;
    QTimer timer_;
    QToolButton* close_ = nullptr;
    QPushButton* primary_ = nullptr;
    QPushButton* stop_ = nullptr;
    QToolButton* settingsButton_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QLabel* placeholder_ = nullptr;
    PrompterView* prompter_ = nullptr;
    QFrame* popover_ = nullptr;
    std::vector<std::pair<QString, QSlider*>> sliders_;
};

class SpeakerNotesController {
public:
    static constexpr int initialWidth = 460;
    static constexpr int initialHeight = 300;

    explicit SpeakerNotesController(AppSettings& settings);
    ~SpeakerNotesController();

    // Shows the window and gives it the keyboard.
    void showAndFocus();
    // Orders the window out and takes the prompter back to editing; the notes stay.
    void close();
    // Starts the prompter when there are notes; a paused one goes on where it was.
    void startScrolling();
    // The prompter hot key: flips running, showing the window when it is hidden.
    void togglePrompter();
    bool isVisible() const;

    FloatingPanel* panel() const { return panel_.get(); }
    SpeakerNotesView* view() const { return view_; }
    SpeakerNotesModel& model() { return model_; }

private:
    AppSettings& settings_;
    SpeakerNotesModel model_;
    std::unique_ptr<FloatingPanel> panel_;
    SpeakerNotesView* view_ = nullptr;
};

}  // namespace qm
