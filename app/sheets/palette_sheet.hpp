#pragma once
// The command palette: a search field over the editor's commands, floating near the top of
// the editor window. Typing filters and ranks the commands, Up and Down move the selection,
// Return or a click runs the selected command, Escape or a click elsewhere closes it.
#include <QDialog>
#include <QPointer>

#include <memory>

#include "app/sheets/palette_model.hpp"

class QLineEdit;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace qm {

class EditorDocument;
struct SheetHost;

class CommandPalette : public QDialog {
public:
    static constexpr int cardWidth = 580;
    static constexpr int maxRows = 60;
    static constexpr int rowHeight = 34;

    CommandPalette(std::shared_ptr<EditorDocument> document, CommandHooks hooks, QWidget* parent);
    ~CommandPalette() override;

    CommandPaletteModel& model() { return model_; }
    QLineEdit* searchField() const { return field_; }
    // The rows on screen, in order.
    const std::vector<QWidget*>& rows() const { return rows_; }
    // Rebuilds the rows from the current results.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void highlight();
    void close();

    std::shared_ptr<EditorDocument> document_;
    CommandPaletteModel model_;
    QLineEdit* field_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* noMatch_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    std::vector<QWidget*> rows_;
    bool closing_ = false;
    QPointer<QWidget> backdrop_;  // dims the window behind the card while it shows
};

// The palette's hooks for one editor window: its preview, its frame and track commands, its
// AI magic and the saved presets.
CommandHooks windowCommandHooks(const SheetHost& host);

}  // namespace qm
