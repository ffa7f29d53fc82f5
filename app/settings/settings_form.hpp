#pragma once
// The pieces the settings panes are made of: a grouped form (rounded cards of rows, a label on
// the left and its control on the right, with optional section titles and notes) and a switch.
#include <QAbstractButton>
#include <QFrame>

class QLabel;
class QVBoxLayout;
class QScrollArea;

namespace qm {

// An on/off switch: a pill with a knob, green when on.
class ToggleSwitch : public QAbstractButton {
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A column of cards; each card holds rows divided by hairlines.
class SettingsForm : public QWidget {
public:
    explicit SettingsForm(QWidget* parent = nullptr);

    // Starts a new card, with a title above it when `title` is not empty.
    void beginSection(const QString& title = {});
    // A row: the label, then `control` at the right. Returns the row.
    QWidget* addRow(const QString& label, QWidget* control, const QString& help = {});
    // A row of its own widget, spanning the card.
    QWidget* addWideRow(QWidget* content);
    // A note in small secondary text inside the card.
    QLabel* addNote(const QString& text);
    // A note under the cards.
    QLabel* addFooter(const QString& text);
    void finish();

private:
    QVBoxLayout* column_;
    QFrame* card_ = nullptr;
    QVBoxLayout* cardLayout_ = nullptr;
};

// Small secondary text as the panes use it.
QLabel* secondaryText(const QString& text, QWidget* parent = nullptr);

}  // namespace qm
