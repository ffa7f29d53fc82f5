#pragma once
// The Shortcuts pane: one row per global hot key with a recorder button, a warning mark on the
// rows whose combination another program holds, and the recorder itself, which takes the whole
// keyboard while it waits for a combination.
#include <QPushButton>

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "core/settings/hotkey.hpp"

class QLabel;

namespace qm {

class AppSettings;
class SettingsForm;

// A button that shows a combination and, once clicked, records the next one pressed.
class ShortcutRecorder : public QPushButton {
public:
    explicit ShortcutRecorder(QWidget* parent = nullptr);

    void setCombo(std::optional<KeyCombo> combo);
    const std::optional<KeyCombo>& combo() const { return combo_; }
    bool isRecording() const { return recording_; }

    void toggle();
    void start();
    void stop();

    // Called with the new binding (none: cleared) when a combination was recorded.
    std::function<void(std::optional<KeyCombo>)> onChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateTitle();

    std::optional<KeyCombo> combo_;
    bool recording_ = false;
};

// How the pane registers the hot keys again and hears what was refused.
struct HotkeyRegistration {
    // Replaces the registrations: the two idle hot keys, or all six during a take.
    std::function<void(bool all)> registerHotkeys;
    // The actions refused in the last registration.
    std::function<std::set<HotkeyAction>()> conflicts;
    // Whether a take is being recorded or is paused.
    std::function<bool()> takeInProgress;
};

class ShortcutsPane : public QWidget {
public:
    ShortcutsPane(AppSettings& settings, HotkeyRegistration registration, QWidget* parent = nullptr);

    // Stores a binding for an action and registers the hot keys of this phase again.
    void store(std::optional<KeyCombo> combo, HotkeyAction action);
    // Shows the stored bindings and the warning marks of now.
    void refresh();

    ShortcutRecorder* recorder(HotkeyAction action) const { return recorders_.at(action); }
    bool showsConflict(HotkeyAction action) const;

    // The label of an action's row.
    static const char* label(HotkeyAction action);

private:
    AppSettings& settings_;
    HotkeyRegistration registration_;
    std::map<HotkeyAction, ShortcutRecorder*> recorders_;
    std::map<HotkeyAction, QLabel*> warnings_;
};

}  // namespace qm
