#pragma once
// The chrome of the editor's task sheets: a title, one explanatory paragraph and the sheet's
// own content on a fixed-width dark panel, with the shared bottom row of buttons.
//
//     auto* sheet = new SheetFrame("Tighten Pauses", "Shortens the quiet stretches…", window);
//     sheet->addContent(slider);
//     auto* apply = sheet->mainButton("Tighten", Theme::accent);
//     sheet->addButtonRow({cancel}, {apply});
//
// The sheet is window-modal over the editor and closes with Escape or its Cancel/Done buttons.
#include <QColor>
#include <QDialog>

#include <initializer_list>

class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;

namespace qm {

class SheetFrame : public QDialog {
public:
    static constexpr int sheetWidth = 480;
    static constexpr int sheetPadding = 26;
    static constexpr int sheetSpacing = 16;

    SheetFrame(const QString& title, const QString& subtitle, QWidget* parent);

    // Appends one element below the header (and the elements added before it). An element
    // given a stretch takes the room the sheet keeps from a taller state, for a state whose own
    // buttons end it: with a stretch above them they stay at the sheet's foot.
    void addContent(QWidget* widget, int stretch = 0);
    void addContent(QLayout* layout);

    // The sheet's main action: a filled button tinted `tint`, pressed by Return while enabled.
    QPushButton* mainButton(const QString& text, const QColor& tint);
    // A plain button that only closes the sheet ("Cancel", "Done").
    QPushButton* dismissButton(const QString& text);
    // The bottom row: `leading` on the left, a flexible space, `trailing` on the right.
    void addButtonRow(std::initializer_list<QWidget*> leading, std::initializer_list<QWidget*> trailing);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QVBoxLayout* body() const { return body_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Where content goes: before the stretch that ends it.
    int contentEnd() const;
    QLabel* title_;
    QLabel* subtitle_;
    QVBoxLayout* body_;
    QPushButton* main_ = nullptr;
};

// The title of a sheet: 20 px, semibold.
QLabel* sheetTitle(const QString& text, QWidget* parent = nullptr);

// A label in the sheets' secondary text style, wrapping within the sheet.
QLabel* sheetNote(const QString& text, QWidget* parent);

}  // namespace qm
