#pragma once
// The sheet that crops the recording: a still frame at the playhead with the kept rectangle
// drawn on it, an optional ratio for resizes, the kept size in pixels, and "Done" storing the
// rectangle as the look's crop in one undoable step.
#include <QDialog>

#include <memory>
#include <optional>

#include "core/model/geometry.hpp"

class QComboBox;
class QLabel;
class QPushButton;

namespace qm {

class EditorDocument;
class FrameAimView;

class CropSheet : public QDialog {
public:
    CropSheet(EditorDocument& document, QWidget* parent);
    ~CropSheet() override;

    Rect2 rect() const { return rect_; }
    void setRect(const Rect2& rect);
    std::optional<double> aspect() const { return aspect_; }
    void setAspectIndex(int index);
    QString readout() const;
    FrameAimView* frameView() const { return frame_; }

    void reset();
    void apply();

private:
    EditorDocument& document_;
    Rect2 rect_ = Rect2::unit;
    std::optional<double> aspect_;
    FrameAimView* frame_ = nullptr;
    QComboBox* ratio_ = nullptr;
    QLabel* readout_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
