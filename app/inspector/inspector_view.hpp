#pragma once
// The inspector column of the editor window: the tab rail and the card that shows the
// current tab's panel. Panels are built once per tab from their control tables and updated
// in place when the document changes.
#include <QWidget>
#include <memory>
#include <vector>

#include "editor/inspector_controls.hpp"

class QVBoxLayout;
class QScrollArea;
class QLabel;
class QToolButton;

namespace qm {

class EditorDocument;

class InspectorView : public QWidget {
public:
    explicit InspectorView(std::shared_ptr<EditorDocument> document, QWidget* parent = nullptr);
    ~InspectorView() override;

    // The dark style sheet the inspector's widgets are drawn with.
    static QString styleSheet();

private:
    struct Row;
    void rebuildPage();
    void refresh();
    void refreshRail();
    QWidget* buildRow(Row& row, QVBoxLayout* into);

    std::shared_ptr<EditorDocument> document_;
    std::vector<QToolButton*> tabButtons_;
    QScrollArea* scroll_ = nullptr;
    QWidget* page_ = nullptr;
    InspectorTab shownTab_ = InspectorTab::background;
    std::vector<std::unique_ptr<Row>> rows_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
