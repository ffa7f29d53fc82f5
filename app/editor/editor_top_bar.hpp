#pragma once
// The bar across the top of the editor window: the project's name and its unsaved dot, undo
// and redo, the presets menu and the file actions. It reads the document when refresh() is
// called and acts through it.
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;

namespace qm {

class AppSettings;
class EditorDocument;
class IconButton;
class PresetStore;

// What the top bar asks of its window.
struct TopBarActions {
    std::function<void()> showInFiles;
    std::function<void()> moveToTrash;
    // The presets menu's store and the settings that name the default preset; required.
    AppSettings* settings = nullptr;
    PresetStore* presets = nullptr;
};

class EditorTopBar : public QWidget {
public:
    static constexpr int height = 46;
    EditorTopBar(EditorDocument& document, TopBarActions actions, QWidget* parent = nullptr);
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void rebuildPresetsMenu();
    EditorDocument& document_;
    TopBarActions actions_;
    QLabel* name_;
    QWidget* dot_;
    IconButton* undo_;
    IconButton* redo_;
    QMenu* presetsMenu_;
};

}  // namespace qm
