#pragma once
// The parts of the editor window around the preview: the top bar, the notice banner, the
// inspector and timeline areas (simple stand-ins until their own widgets arrive) and the
// task sheets. Each part reads the document when refresh() is called and acts through it.
#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMenu;

namespace qm {

class AppSettings;
class EditorDocument;
class IconButton;
class NoticeTimer;
class PresetStore;
class PreviewEngine;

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

// The floating capsule that shows the document's notice for five seconds.
class NoticeBanner : public QWidget {
public:
    NoticeBanner(EditorDocument& document, QWidget* parent);
    ~NoticeBanner() override;
    void refresh();
    // Keeps the banner centred at the top of its parent, 58 points down.
    void place();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    EditorDocument& document_;
    QLabel* text_;
    std::unique_ptr<NoticeTimer> timer_;
};

// A task sheet over the editor, closed with its button or Escape.
class EditorSheet : public QDialog {
public:
    EditorSheet(const QString& title, const QString& text, QWidget* parent);
};

}  // namespace qm
