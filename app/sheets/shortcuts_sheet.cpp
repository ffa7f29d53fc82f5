#include "app/sheets/shortcuts_sheet.hpp"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "app/look/theme.hpp"
#include "app/settings/shortcuts_pane.hpp"
#include "app/sheets/sheet_frame.hpp"
#include "core/model/json_coding.hpp"
#include "core/settings/app_settings.hpp"

namespace qm {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QLabel* groupTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setStyleSheet("color: rgba(255,255,255,115);");
    return label;
}

QWidget* keyRow(const QString& title, const QString& value, bool keyCap, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* left = new QLabel(title, row);
    auto* right = new QLabel(value, row);
    QFont f = left->font();
    f.setPixelSize(13);
    left->setFont(f);
    right->setFont(f);
    left->setStyleSheet("color: rgba(255,255,255,240);");
    right->setStyleSheet(keyCap ? "color: rgba(255,255,255,179); background: rgba(255,255,255,15);"
                                  " border-radius: 4px; padding: 1px 6px;"
                                : "color: rgba(255,255,255,179);");
    right->setObjectName("shortcutValue");
    layout->addWidget(left);
    layout->addStretch(1);
    layout->addWidget(right);
    return row;
}

}  // namespace

// The names the Shortcuts settings give the actions.
std::string hotkeyActionLabel(HotkeyAction action) { return ShortcutsPane::label(action); }

std::vector<std::pair<std::string, std::string>> hotkeyRows(const AppSettings& settings) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& [action, raw] : EnumStrings<HotkeyAction>::names) {
        std::optional<KeyCombo> combo;
        try {
            combo = settings.hotkeyFor(action);
        } catch (const std::exception&) {
            combo.reset();  // an unreadable binding reads as none
        }
        rows.emplace_back(hotkeyActionLabel(action), combo ? combo->displayString() : "None");
    }
    return rows;
}

ShortcutsSheet::ShortcutsSheet(const std::vector<EditorCommand>& commands, const AppSettings& settings,
                               QWidget* parent)
    : QDialog(parent) {
    setObjectName("shortcutsSheet");
    setWindowTitle("Keyboard Shortcuts");
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(480, 560);
    setStyleSheet(QString("QDialog#shortcutsSheet { background: %1; }"
                          "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }"
                          "QPushButton { background: %2; color: white; border: none; border-radius: 6px;"
                          " padding: 5px 14px; }"
                          "QPushButton:hover { background: %3; }"
                          "QScrollBar:vertical { background: transparent; width: 8px; margin: 0 0 0 2px; }"
                          "QScrollBar::handle:vertical { background: rgba(255,255,255,46); border-radius: 3px;"
                          " min-height: 24px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                      .arg(Theme::surface.name(), Theme::control.name(), Theme::control.lighter(125).name()));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* title = sheetTitle("Keyboard Shortcuts", this);
    title->setStyleSheet("color: rgba(255,255,255,240);");
    header->addWidget(title);
    header->addStretch(1);
    auto* done = new QPushButton("Done", this);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    outer->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* groups = new QVBoxLayout(content);
    groups->setContentsMargins(0, 0, 8, 0);
    groups->setSpacing(18);
    for (const auto& [category, list] : commandsByCategory(commands)) {
        auto* group = new QVBoxLayout;
        group->setSpacing(6);
        group->addWidget(groupTitle(qs(category), content));
        for (const EditorCommand& c : list) group->addWidget(keyRow(qs(c.title), qs(*c.shortcut), true, content));
        groups->addLayout(group);
    }
    auto* global = new QVBoxLayout;
    global->setSpacing(6);
    global->addWidget(groupTitle("Recording (global)", content));
    for (const auto& [label, value] : hotkeyRows(settings))
        global->addWidget(keyRow(qs(label), qs(value), false, content));
    groups->addLayout(global);
    groups->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
}

}  // namespace qm
