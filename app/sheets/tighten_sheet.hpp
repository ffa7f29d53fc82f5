#pragma once
// The sheet that shortens dead time: it has the document find the stretches where nothing
// happens, shows how many the thresholds find, how much time they hold and where they lie,
// and cuts them out or speeds them up as one undoable edit.
#include <memory>
#include <optional>
#include <vector>

#include "app/sheets/sheet_frame.hpp"
#include "core/model/geometry.hpp"

class QLabel;
class QPushButton;
class QWidget;

namespace qm {

class ControlPage;
class EditorDocument;

class TightenSheet : public SheetFrame {
public:
    TightenSheet(EditorDocument& document, QWidget* parent);
    ~TightenSheet() override;

    // The pauses the current thresholds find (empty while the analysis runs).
    std::vector<TimeRange> pauses() const;
    bool isLoaded() const { return activity_.has_value(); }

    double minimum = 1.5;
    double keep = 0.4;
    bool cut = false;
    double speed = 6.0;
    // Recomputes the summary, the strip and the button after a change of the fields above.
    void refresh();
    void apply();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showLoaded(std::vector<TimeRange> activity);

    EditorDocument& document_;
    std::optional<std::vector<TimeRange>> activity_;
    QWidget* loading_ = nullptr;
    QWidget* loaded_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* change_ = nullptr;
    QWidget* strip_ = nullptr;
    QWidget* speedRow_ = nullptr;
    QPushButton* main_ = nullptr;
    std::unique_ptr<ControlPage> page_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
