#pragma once
// The sheet that hides secrets on screen: what to look for and how to cover it, the scan's
// progress while the document reads the screen, and how many secrets it covered.
#include <memory>
#include <optional>
#include <set>

#include "app/sheets/sheet_frame.hpp"
#include "core/model/segments.hpp"
#include "core/story/sensitive_text.hpp"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qm {

class ControlPage;
class EditorDocument;

class RedactSheet : public SheetFrame {
public:
    RedactSheet(EditorDocument& document, QWidget* parent);
    ~RedactSheet() override;

    std::set<SensitiveKind> kinds{SensitiveKind::email, SensitiveKind::apiKey, SensitiveKind::token, SensitiveKind::jwt,
                                  SensitiveKind::card};
    MaskKind style = MaskKind::solid;
    // Absent before a result of this sheet's scan; -1 when it did not finish.
    std::optional<int> found;

    void scan();
    void removeFound();
    // Shows the state the fields and the document's scan progress call for.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    EditorDocument& document_;
    std::unique_ptr<ControlPage> page_;
    QWidget* choices_ = nullptr;
    QWidget* scanning_ = nullptr;
    QWidget* result_ = nullptr;
    QLabel* earlierNote_ = nullptr;
    QPushButton* scanButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
    QLabel* resultIcon_ = nullptr;
    QLabel* resultText_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* doneButton_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
