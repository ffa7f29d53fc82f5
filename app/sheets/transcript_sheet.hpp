#pragma once
// The sheet that edits the video through its transcript: every word as a chip in a wrapping
// grid; clicked words are selected and deleting them cuts their footage; a double-click fixes
// a misheard word; filler words and long pauses go in one step each.
#include <QDialog>

#include <memory>
#include <optional>
#include <set>

#include <vector>

#include "core/model/transcript.hpp"
#include "core/model/uuid.hpp"

class QLineEdit;
class QLabel;
class QPushButton;
class QWidget;

namespace qm {

class EditorDocument;

class TranscriptSheet : public QDialog {
public:
    TranscriptSheet(EditorDocument& document, QWidget* parent);
    ~TranscriptSheet() override;

    const std::set<Uuid>& selected() const { return selected_; }
    std::optional<Uuid> editing() const { return editing_; }

    void toggleWord(const Uuid& id);
    void beginEditing(const Uuid& id);
    void saveEdit();
    void cancelEdit();
    void deleteSelected();
    void removeFillers();
    void shortenPauses();
    void restoreWords();

    // Draws the chips again from the document's transcript.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showActionResult();

    EditorDocument& document_;
    std::set<Uuid> selected_;
    std::optional<Uuid> editing_;
    std::vector<TranscriptWord> shownWords_;
    QWidget* grid_ = nullptr;
    QLabel* empty_ = nullptr;  // said over the word area while there are no words
    QWidget* correction_ = nullptr;
    QLineEdit* editText_ = nullptr;
    QLabel* actionResult_ = nullptr;  // what the last clean-up did, beside its buttons
    QPushButton* deleteButton_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
