#pragma once
// Small controls shared by the export and guide sheets: a segmented choice over a fixed list
// of options, a section title, and text lines in the sheets' note and warning styles.
#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QButtonGroup;
class QLabel;

#include "app/look/icons.hpp"

namespace qm {

class SegmentedControl : public QWidget {
public:
    // `options` are (value, label) pairs in display order; `changed` hears a picked value.
    SegmentedControl(std::vector<std::pair<std::int64_t, QString>> options, std::int64_t current,
                     std::function<void(std::int64_t)> changed, QWidget* parent);
    // Shows `value` as chosen; a value outside the options leaves no segment chosen.
    void setValue(std::int64_t value);
    std::int64_t value() const { return value_; }
    // Picks the option with this label as a click would; false when there is none.
    bool pick(const QString& label);

private:
    std::vector<std::pair<std::int64_t, QString>> options_;
    std::int64_t value_;
    std::function<void(std::int64_t)> changed_;
    QButtonGroup* group_;
};

// A line of text at `pixelSize` in `colour`, wrapping within `width` when width > 0.
QLabel* sheetLine(const QString& text, int pixelSize, const QColor& colour, QWidget* parent, int width = 0);
// A line with an icon before its text, both in `colour` (a result such as "Exported."); the
// text's label is stored in *textLabel when asked for.
QWidget* sheetIconLine(Icon icon, const QString& text, int pixelSize, const QColor& colour, QWidget* parent,
                       QLabel** textLabel = nullptr);
// "rgba(r,g,b,a)" for a style sheet.
QString cssColour(const QColor& colour);

}  // namespace qm
