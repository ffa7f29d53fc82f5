#include "app/settings/shortcuts_pane.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QLabel>
#include <QVBoxLayout>

#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "app/settings/settings_form.hpp"
#include "app/settings/shortcut_capture.hpp"
#include "core/settings/app_settings.hpp"

namespace qm {

ShortcutRecorder::ShortcutRecorder(QWidget* parent) : QPushButton(parent) {
    setMinimumWidth(140);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QString("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                          " padding: 4px 12px; }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton[recording=\"true\"] { border: 1px solid %5; color: %5; }")
                      .arg(Theme::control.name(), Theme::textPrimary.name(QColor::HexArgb),
                           Theme::hairline.name(QColor::HexArgb), Theme::control.lighter(125).name(),
                           Theme::accent.name()));
    connect(this, &QPushButton::clicked, this, [this] { toggle(); });
    updateTitle();
}

void ShortcutRecorder::setCombo(std::optional<KeyCombo> combo) {
    combo_ = combo;
    updateTitle();
}

void ShortcutRecorder::toggle() { recording_ ? stop() : start(); }

void ShortcutRecorder::start() {
    if (recording_) return;
    recording_ = true;
    setFocus(Qt::OtherFocusReason);
    // Every key goes here while recording, whichever window has the focus, so a combination
    // the desktop or another program uses can still be recorded.
    grabKeyboard();
    updateTitle();
}

void ShortcutRecorder::stop() {
    if (!recording_) return;
    recording_ = false;
    releaseKeyboard();
    updateTitle();
}

void ShortcutRecorder::updateTitle() {
    setProperty("recording", recording_);
    style()->unpolish(this);
    style()->polish(this);
    if (recording_) {
        setText("Press keys…");
    } else if (!combo_) {
        setText("None");
    } else {
        setText(QString::fromStdString(combo_->displayString()));
    }
}

bool ShortcutRecorder::event(QEvent* event) {
    // While recording, no key is a shortcut of the window: every press comes here.
    if (recording_ && event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QPushButton::event(event);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    if (!recording_) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    const ShortcutDecision decision = decideShortcut(
        {event->key(), static_cast<std::uint32_t>(event->modifiers()), event->nativeVirtualKey()});
    switch (decision.kind) {
    case ShortcutDecision::Kind::keepWaiting: return;
    case ShortcutDecision::Kind::cancel: stop(); return;
    case ShortcutDecision::Kind::clear:
        combo_.reset();
        stop();
        if (onChange) onChange(std::nullopt);
        return;
    case ShortcutDecision::Kind::accept:
        combo_ = decision.combo;
        stop();
        if (onChange) onChange(combo_);
        return;
    }
}

void ShortcutRecorder::keyReleaseEvent(QKeyEvent* event) {
    if (recording_) {
        event->accept();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

void ShortcutRecorder::hideEvent(QHideEvent* event) {
    stop();
    QPushButton::hideEvent(event);
}

const char* ShortcutsPane::label(HotkeyAction action) {
    switch (action) {
    case HotkeyAction::startStop: return "Start / finish recording";
    case HotkeyAction::showPicker: return "Show recording picker";
    case HotkeyAction::pauseResume: return "Pause / resume";
    case HotkeyAction::restart: return "Restart recording";
    case HotkeyAction::flag: return "Create recording flag";
    case HotkeyAction::prompter: return "Start / stop speaker notes";
    }
    return "";
}

ShortcutsPane::ShortcutsPane(AppSettings& settings, HotkeyRegistration registration, QWidget* parent)
    : QWidget(parent), settings_(settings), registration_(std::move(registration)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(this);
    form->beginSection();
    for (const auto& [action, name] : EnumStrings<HotkeyAction>::names) {
        auto* value = new QWidget;
        auto* line = new QHBoxLayout(value);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* warning = iconLabel(Icon::warning, 15, QColor(0xff, 0xc1, 0x4d), value);
        warning->setObjectName(QString("conflict-") + QString::fromUtf8(name.data(), int(name.size())));
        warning->setToolTip("Another app is using this shortcut.");
        warning->setVisible(false);
        auto* recorder = new ShortcutRecorder(value);
        recorder->setObjectName(QString("recorder-") + QString::fromUtf8(name.data(), int(name.size())));
        recorder->onChange = [this, action = action](std::optional<KeyCombo> combo) { store(combo, action); };
        line->addWidget(warning);
        line->addWidget(recorder);
        recorders_[action] = recorder;
        warnings_[action] = warning;
        form->addRow(label(action), value);
    }
    form->addFooter("Recording shortcuts other than start and show work only during a take, so they don't block "
                    "other apps.");
    form->finish();
    layout->addWidget(form);
    refresh();
}

void ShortcutsPane::store(std::optional<KeyCombo> combo, HotkeyAction action) {
    settings_.setHotkey(combo, action);
    const bool all = registration_.takeInProgress && registration_.takeInProgress();
    if (registration_.registerHotkeys) registration_.registerHotkeys(all);
    refresh();
}

void ShortcutsPane::refresh() {
    const std::set<HotkeyAction> conflicts =
        registration_.conflicts ? registration_.conflicts() : std::set<HotkeyAction>{};
    for (const auto& [action, recorder] : recorders_) {
        if (!recorder->isRecording()) recorder->setCombo(settings_.hotkeyFor(action));
        warnings_.at(action)->setVisible(conflicts.count(action) > 0);
    }
}

bool ShortcutsPane::showsConflict(HotkeyAction action) const { return !warnings_.at(action)->isHidden(); }

}  // namespace qm
