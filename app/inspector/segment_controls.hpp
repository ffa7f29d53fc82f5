#pragma once
// The rows the segment editors and the task sheets are built from: titled sections, sliders
// with a value label and a double-click reset, chip and segmented choices, switches and
// buttons. Each row reads its value through a getter, so refresh() brings every row up to
// date with the document after an edit, an undo or a redo without rebuilding the widgets.
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/look/icons.hpp"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qm {

class ControlPage {
public:
    explicit ControlPage(QVBoxLayout* root) : root_(root) {}

    QVBoxLayout* root() const { return root_; }

    // A titled, framed section appended to the page; returns its content column.
    QVBoxLayout* section(const QString& title, const std::optional<QString>& subtitle = std::nullopt,
                         QLabel** subtitleLabel = nullptr);

    struct Slider {
        QString title;
        double lower = 0, upper = 1;
        std::function<double()> get;
        std::function<void(double)> set;
        std::function<std::string(double)> format;
        std::optional<double> reset;
    };
    // A title, the value label and a continuous slider; a double-click on the title resets.
    QWidget* slider(QBoxLayout* into, Slider spec);

    // Chips (`perRow` to a row) or, with perRow 0, one segmented row. `selected` gives the
    // index shown chosen (-1 for none).
    QWidget* chips(QBoxLayout* into, const std::vector<QString>& labels, std::function<int()> selected,
                   std::function<void(int)> pick, int perRow = 0);
    // The same with an icon before each chip's title.
    QWidget* iconChips(QBoxLayout* into, const std::vector<std::pair<QString, Icon>>& labels,
                       std::function<int()> selected, std::function<void(int)> pick, int perRow = 0);

    QWidget* toggle(QBoxLayout* into, const QString& title, const std::optional<QString>& subtitle,
                    std::function<bool()> get, std::function<void(bool)> set);

    // A button in the inspector's style; `role` "destructive" draws it red, "plain" as a link.
    QPushButton* button(QBoxLayout* into, const QString& text, std::function<void()> action,
                        const QString& role = {});

    // A wrapping label with its own style sheet ("color: …; font-size: …").
    QLabel* text(QBoxLayout* into, const QString& text, const QString& css);

    // Runs after refresh() (texts that depend on the project).
    void onRefresh(std::function<void()> fn) { updaters_.push_back(std::move(fn)); }
    void refresh();

private:
    QVBoxLayout* root_;
    std::vector<std::function<void()>> updaters_;
};

// The style of these rows inside a task sheet, set on the sheet's content widget.
QString sheetControlsStyle();

}  // namespace qm
