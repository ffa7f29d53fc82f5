#pragma once
// The reference card of keys: every editor command that has a key, grouped by category, and
// the global recording hot keys as currently set. Read-only; Done or Return closes it.
#include <QDialog>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/hotkey.hpp"
#include "editor/command_catalogue.hpp"

namespace qm {

class AppSettings;

// The label of a global hot key's row ("Start / finish recording").
std::string hotkeyActionLabel(HotkeyAction action);
// Each hot key's label and its key text ("None" when no key is set), in declaration order.
std::vector<std::pair<std::string, std::string>> hotkeyRows(const AppSettings& settings);

class ShortcutsSheet : public QDialog {
public:
    ShortcutsSheet(const std::vector<EditorCommand>& commands, const AppSettings& settings, QWidget* parent);
};

}  // namespace qm
