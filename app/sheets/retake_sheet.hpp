#pragma once
// The retake sheet: picks a part of the edited video (output seconds), previews it, hands it
// to the coordinator to be recorded again, and offers to undo the last retake while the
// package still keeps the recording from before it.
#include <functional>
#include <memory>
#include <string>

#include "app/sheets/retake_range.hpp"
#include "app/sheets/sheet_frame.hpp"
#include "core/package/project_package.hpp"

class QLabel;
class QPushButton;
class QSlider;

namespace qm {

class EditorDocument;
class PreviewEngine;
struct SheetHost;

class RetakeSheet : public SheetFrame {
public:
    // Sliders count in hundredths of a second.
    static constexpr int sliderSteps = 100;

    explicit RetakeSheet(const SheetHost& host);

    // Starts the retake of a source range; by default the host's.
    std::function<void(const ProjectPackage&, const TimeRange&)> startRetake;

    // The same steps as the buttons.
    void suggestRange();
    void usePlayheadAsStart();
    void previewPart();
    void recordNewTake();
    void undoLastRetake();

    const RetakeRange& range() const { return range_; }
    QSlider* fromSlider() const { return from_; }
    QSlider* toSlider() const { return to_; }
    QPushButton* recordButton() const { return record_; }
    QPushButton* undoButton() const { return undo_; }
    QLabel* sourceLine() const { return sourceLine_; }
    QLabel* refusalNote() const { return refusal_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    double duration() const;

    QWidget* window_;
    std::shared_ptr<EditorDocument> document_;
    PreviewEngine& preview_;
    RetakeRange range_;
    bool refreshing_ = false;
    QSlider* from_ = nullptr;
    QSlider* to_ = nullptr;
    QLabel* fromValue_ = nullptr;
    QLabel* toValue_ = nullptr;
    QLabel* sourceLine_ = nullptr;
    QLabel* refusal_ = nullptr;
    QPushButton* undo_ = nullptr;
    QPushButton* record_ = nullptr;
};

}  // namespace qm
