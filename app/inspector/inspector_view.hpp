#pragma once
// The inspector column of the editor window: the tab rail and the card that shows the
// current tab's panel. Panels are built once per tab from their control tables and updated
// in place when the document changes.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "editor/inspector_controls.hpp"

class QVBoxLayout;
class QScrollArea;
class QLabel;
class QToolButton;

namespace qm {

class BrandKitStore;
class CalloutEditor;
class EditorDocument;
class UserDefaults;

// What the inspector uses beyond its document; absent services hide what needs them.
struct InspectorServices {
    BrandKitStore* brandKits = nullptr;
    UserDefaults* defaults = nullptr;       // holds the default brand kit
    std::function<void()> runAIMagic;       // the window's AI zoom command
    std::function<bool()> aiReady;          // the AI service has an address to use
};

class InspectorView : public QWidget {
public:
    explicit InspectorView(std::shared_ptr<EditorDocument> document, QWidget* parent = nullptr,
                           InspectorServices services = {});
    ~InspectorView() override;

    // The dark style sheet the inspector's widgets are drawn with.
    static QString styleSheet();

private:
    struct Row;
    void rebuildPage();
    void showSelection();
    void replacePage(QWidget* page);
    void refresh();
    void refreshRail();
    // Scrolls a short rail so the current tab's button shows.
    void revealCurrentTab();
    void resizeEvent(QResizeEvent* event) override;
    QWidget* buildRow(Row& row, QVBoxLayout* into);
    void buildCustom(Row& row, QVBoxLayout* into);
    // The rows built by name, one file for each group of tabs; false for a name the group
    // does not have.
    struct CustomRow;
    bool buildFrameCameraRow(Row& row, CustomRow& parts);
    bool buildAudioCaptionsRow(Row& row, CustomRow& parts);
    bool buildBrandPublishRow(Row& row, CustomRow& parts);
    // The editor of a selected timeline item other than a callout; null shows an empty card.
    QWidget* itemEditor();

    std::shared_ptr<EditorDocument> document_;
    std::vector<QToolButton*> tabButtons_;
    QScrollArea* rail_ = nullptr;
    std::optional<InspectorTab> revealedTab_;
    QScrollArea* scroll_ = nullptr;
    QWidget* page_ = nullptr;
    InspectorTab shownTab_ = InspectorTab::background;
    std::vector<std::unique_ptr<Row>> rows_;
    InspectorServices services_;
    bool advancedOpen_ = false;  // the page's "Advanced" disclosure
    bool onItem_ = false;        // the card shows an item editor
    Selection shownItem_ = Selection::none();
    CalloutEditor* callout_ = nullptr;
    int kitObserver_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
