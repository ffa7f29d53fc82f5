#pragma once
// What the inspector's pieces share: one row of a page, the parts a row built by name starts
// with, and the small widgets and helpers those rows use. Only the inspector's own files
// include it.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/inspector/inspector_view.hpp"
#include "app/inspector/inspector_widgets.hpp"
#include "core/ai/ai_protocol.hpp"
#include "editor/inspector_controls.hpp"

class QCheckBox;
class QLineEdit;
class QSlider;

namespace qm {

// One control on the page: its description and the widgets updated when the project changes.
struct InspectorView::Row {
    ControlSpec spec;
    QWidget* container = nullptr;  // shown or hidden as a whole
    QCheckBox* toggle = nullptr;
    QSlider* slider = nullptr;
    QLabel* value = nullptr;
    std::vector<QPushButton*> segments;
    QPushButton* swatch = nullptr;
    QLineEdit* hex = nullptr;
    QLineEdit* text = nullptr;
    QLabel* subtitle = nullptr;
    QComboBox* menu = nullptr;
    QLabel* fileName = nullptr;
    SliderScale scale;
    std::function<void()> update;  // custom rows follow the document here
};

// The parts every row built by name starts with: its name, the document, the row's box and its
// line, and a maker of a menu that takes the rest of the line.
struct InspectorView::CustomRow {
    const std::string& name;
    EditorDocument* doc;
    QWidget* box;
    QHBoxLayout* h;
    std::function<void(QComboBox*&)> menuRow;
};

namespace inspector {

inline QString fileNameOf(const std::optional<std::string>& path) {
    return path ? QString::fromStdString(std::filesystem::path(*path).filename().string()) : QString();
}

// Said under an AI button while no AI service is set up: what is missing and where to add it.
inline QLabel* aiNotSetUpLabel() {
    auto* label = new QLabel(QString::fromUtf8(AIProtocol::notSetUpText.data(), int(AIProtocol::notSetUpText.size())));
    label->setObjectName("aiNotSetUp");
    label->setWordWrap(true);
    label->setStyleSheet("color: rgba(255,214,10,0.85); font-size: 9pt;");
    return label;
}

inline QPushButton* actionButton(const QString& title) {
    auto* b = new QPushButton(title);
    b->setObjectName("action");
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A menu whose entries are (stored value, title); refilled only when its entries change.
inline void fillMenu(QComboBox* menu, const std::vector<std::pair<QString, QString>>& entries, const QString& current) {
    QSignalBlocker block(menu);
    bool same = menu->count() == static_cast<int>(entries.size());
    for (int i = 0; same && i < menu->count(); ++i)
        same = menu->itemData(i).toString() == entries[i].first && menu->itemText(i) == entries[i].second;
    if (!same) {
        menu->clear();
        for (const auto& [value, title] : entries) menu->addItem(title, value);
    }
    menu->setCurrentIndex(std::max(0, menu->findData(current)));
}

}  // namespace inspector

}  // namespace qm
