#include "app/controls/picker_bar.hpp"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include <QMessageBox>

#include "app/controls/dock_style.hpp"
#include "app/controls/permission_requests.hpp"
#include "app/controls/recording_flow.hpp"
#include "app/controls/recording_services.hpp"
#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "platform/capture/capture_backend.hpp"

namespace qm {

namespace {

const char* kMenuStyle =
    "QMenu { background: #1e1f23; color: rgba(255,255,255,0.92); border: 1px solid rgba(255,255,255,0.12);"
    " border-radius: 8px; padding: 6px 0; font-size: 13px; }"
    "QMenu::item { padding: 5px 22px 5px 28px; }"
    "QMenu::item:selected { background: rgba(61,220,151,0.22); }"
    "QMenu::item:disabled { color: rgba(255,255,255,0.38); }"
    "QMenu::separator { height: 1px; background: rgba(255,255,255,0.08); margin: 5px 10px; }"
    "QMenu::indicator { width: 14px; height: 14px; left: 8px; }";

// The dock's glyph of `kind` from the icon set, centred in `r`; inputs that are off show slashed.
void drawGlyph(QPainter& p, const QString& kind, const QRectF& r, const QColor& color, bool active) {
    static const std::map<QString, std::pair<Icon, Icon>> icons{
        {"display", {Icon::sourceDisplay, Icon::sourceDisplay}}, {"window", {Icon::sourceWindow, Icon::sourceWindow}},
        {"area", {Icon::sourceArea, Icon::sourceArea}},          {"device", {Icon::sourceDevice, Icon::sourceDevice}},
        {"camera", {Icon::cameraOn, Icon::cameraOff}},           {"mic", {Icon::microphoneOn, Icon::microphoneOff}},
        {"audio", {Icon::speakerOn, Icon::speakerOff}},          {"close", {Icon::close, Icon::close}},
    };
    const auto found = icons.find(kind);
    if (found == icons.end()) return;
    // The close cross is the set's own, drawn smaller than the dock's 26-point glyphs.
    const double side = kind == "close" ? 18 : 26;
    const QPointF c = r.center();
    paintIcon(p, QRectF(c.x() - side / 2, c.y() - side / 2, side, side),
              active ? found->second.first : found->second.second, color);
}

// One control of the dock, painted as this bar's faces are.
class DockButton : public QToolButton {
public:
    enum class Face { glyph, capsule, record, close };
    DockButton(QString kind, QString title, Face face, QWidget* parent)
        : QToolButton(parent), kind_(std::move(kind)), title_(std::move(title)), face_(face) {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setPopupMode(QToolButton::InstantPopup);
        setStyleSheet("QToolButton::menu-indicator { image: none; width: 0; }");
        QFont f = font();
        f.setPixelSize(face == Face::record ? 14 : 12);
        f.setWeight(face == Face::record ? QFont::DemiBold : QFont::Medium);
        setFont(f);
    }
    void setSelected(bool on) { selected_ = on; update(); }
    void setActive(bool on) { active_ = on; update(); }
    void setShortcutText(QString text) { shortcut_ = std::move(text); updateGeometry(); update(); }
    // The microphone's level (0 to 1) shown in place of the title; none: the title.
    void setLevel(std::optional<float> level) {
        if (level == level_) return;
        level_ = level;
        update();
    }
    std::function<void(bool)> onHover;

    QSize sizeHint() const override {
        const QFontMetrics m(font());
        switch (face_) {
        case Face::close: return {30, 30};
        case Face::glyph: return {std::max(56, m.horizontalAdvance(title_) + 16), 48};
        case Face::capsule: return {m.horizontalAdvance(title_) + 24 + 13, 34};
        case Face::record: {
            int w = 32 + 9 + 8 + m.horizontalAdvance(title_);
            if (!shortcut_.isEmpty()) w += 8 + m.horizontalAdvance(shortcut_);
            return {w, 40};
        }
        }
        return {48, 48};
    }

protected:
    void enterEvent(QEnterEvent* e) override { QToolButton::enterEvent(e); if (onHover) onHover(true); update(); }
    void leaveEvent(QEvent* e) override { QToolButton::leaveEvent(e); if (onHover) onHover(false); update(); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool hover = underMouse() && isEnabled();
        switch (face_) {
        case Face::close:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgbF(1, 1, 1, hover ? 0.16f : 0.08f));
            p.drawEllipse(r.adjusted(3, 3, -3, -3));
            drawGlyph(p, "close", r, Theme::textSecondary, true);
            return;
        case Face::glyph: {
            // The chosen target keeps its mark; the others take the docks' shared highlight
            // under the pointer and while pressed.
            if (selected_) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgbF(1, 1, 1, 0.13f));
                p.drawRoundedRect(r, 10, 10);
            } else {
                DockStyle::paintHoverHighlight(p, r, isDown(), hover);
            }
            const QColor ink = selected_ ? Theme::accent
                                         : (active_ ? Theme::textPrimary : Theme::textSecondary);
            drawGlyph(p, kind_, QRectF(r.x(), r.y() + 3, r.width(), 26), ink, active_ || selected_);
            if (level_) {
                // A short meter where the title sits: a faint track, filled in the accent.
                const QRectF track(r.center().x() - 16, r.y() + 35, 32, 4);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgbF(1, 1, 1, 0.14f));
                p.drawRoundedRect(track, 2, 2);
                const double filled = std::clamp(static_cast<double>(*level_), 0.0, 1.0) * track.width();
                if (filled > 0.5) {
                    p.setBrush(Theme::accent);
                    p.drawRoundedRect(QRectF(track.x(), track.y(), std::max(filled, 4.0), track.height()), 2, 2);
                }
                return;
            }
            p.setPen(selected_ ? Theme::textPrimary : Theme::textSecondary);
            p.drawText(QRectF(r.x(), r.y() + 29, r.width(), 16), Qt::AlignHCenter | Qt::AlignTop, title_);
            return;
        }
        case Face::capsule: {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgbF(1, 1, 1, hover ? 0.13f : 0.08f));
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
            QColor ink = Theme::textPrimary;
            ink.setAlphaF(0.9f);
            p.setPen(ink);
            const QFontMetrics m(font());
            const QRectF text(r.x() + 12, r.y(), m.horizontalAdvance(title_), r.height());
            p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, title_);
            p.setPen(QPen(Theme::textTertiary, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const double cx = text.right() + 8, cy = r.center().y();
            p.drawPolyline(QPolygonF{QPointF(cx - 3, cy - 1.5), QPointF(cx, cy + 1.5), QPointF(cx + 3, cy - 1.5)});
            return;
        }
        case Face::record: {
            const bool enabled = isEnabled();
            QColor fill = enabled ? Theme::record : QColor::fromRgbF(1, 1, 1, 0.08f);
            if (enabled && hover) fill = fill.lighter(110);
            p.setPen(QPen(QColor::fromRgbF(1, 1, 1, enabled ? 0.18f : 0.10f), 1));
            p.setBrush(fill);
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
            const QColor ink = enabled ? QColor(Qt::white) : Theme::textSecondary;
            double x = r.x() + 16;
            p.setPen(Qt::NoPen);
            p.setBrush(enabled ? QColor(Qt::white) : Theme::record);
            p.drawEllipse(QRectF(x, r.center().y() - 4.5, 9, 9));
            x += 17;
            const QFontMetrics m(font());
            p.setPen(ink);
            p.drawText(QRectF(x, r.y(), m.horizontalAdvance(title_) + 2, r.height()), Qt::AlignVCenter, title_);
            if (!shortcut_.isEmpty()) {
                QFont small = font();
                small.setPixelSize(11);
                small.setWeight(QFont::Medium);
                p.setFont(small);
                QColor faded = ink;
                faded.setAlphaF(0.7f);
                p.setPen(faded);
                p.drawText(QRectF(x + m.horizontalAdvance(title_) + 8, r.y(), 80, r.height()), Qt::AlignVCenter, shortcut_);
            }
            return;
        }
        }
    }

private:
    QString kind_;
    QString title_;
    Face face_;
    QString shortcut_;
    bool selected_ = false;
    bool active_ = false;
    std::optional<float> level_;
};

void fillMenu(QMenu* menu, const std::vector<MenuItem>& items, const std::function<void(const std::string&)>& run) {
    menu->clear();
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::divider: menu->addSeparator(); break;
        case MenuItem::Kind::heading: {
            QAction* heading = menu->addAction(QString::fromStdString(item.title));
            heading->setEnabled(false);
            break;
        }
        case MenuItem::Kind::action: {
            QAction* action = menu->addAction(QString::fromStdString(item.title));
            action->setCheckable(item.checked);
            action->setChecked(item.checked);
            action->setEnabled(item.enabled);
            action->setData(QString::fromStdString(item.value));
            const std::string value = item.value;
            QObject::connect(action, &QAction::triggered, menu, [run, value] { run(value); });
            break;
        }
        }
    }
}

}  // namespace

PickerBar::PickerBar(RecordingFlow& flow, AppSettings& settings, InputSessions& inputs)
    : FloatingPanel(20), flow_(flow), settings_(settings), inputs_(inputs) {
    setObjectName("pickerBar");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(6);
    hint_ = new DockLabel(this);
    hint_->setObjectName("pickerHint");
    column->addWidget(hint_, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    column->addLayout(row);

    const auto add = [&](const QString& name, const QString& title, DockButton::Face face, const QString& tip) {
        auto* button = new DockButton(name, title, face, this);
        button->setToolTip(tip);
        button->setObjectName(name);
        row->addWidget(button, 0, Qt::AlignVCenter);
        buttons_.emplace_back(name, button);
        return button;
    };
    const auto addSeparator = [&] {
        auto* line = new QWidget(this);
        line->setFixedSize(1, 30);
        line->setStyleSheet("background: rgba(255,255,255,0.10);");
        row->addSpacing(4);
        row->addWidget(line, 0, Qt::AlignVCenter);
        row->addSpacing(4);
    };

    DockButton* close = add("close", "Close", DockButton::Face::close, "Close");
    connect(close, &QToolButton::clicked, this, [this] { flow_.dismissPicker(); });
    close->onHover = [this](bool in) { setHovered(in ? std::optional<std::string>("Close") : std::nullopt); };
    addSeparator();
    const std::vector<std::tuple<QString, QString, RecordingMode>> targets{
        {"display", "Display", RecordingMode::display}, {"window", "Window", RecordingMode::window},
        {"area", "Area", RecordingMode::area}, {"device", "Device", RecordingMode::device}};
    for (const auto& [name, title, mode] : targets) {
        DockButton* button = add(name, title, DockButton::Face::glyph, QString::fromStdString(targetHoverText(mode)));
        const RecordingMode m = mode;
        if (m == RecordingMode::device) {
            // Devices are chosen from a menu; with none connected it says how to connect one.
            auto* menu = new QMenu(this);
            menu->setStyleSheet(kMenuStyle);
            button->setMenu(menu);
            menus_.emplace_back(name, menu);
        } else {
            connect(button, &QToolButton::clicked, this, [this, m] { flow_.beginSelection(m); refresh(); });
        }
        button->onHover = [this, m](bool in) { setHovered(in ? std::optional(targetHoverText(m)) : std::nullopt); };
    }
    addSeparator();
    const std::vector<std::tuple<QString, QString, QString>> inputsRow{
        {"camera", "Camera", "Camera"}, {"mic", "Mic", "Microphone"}, {"audio", "Audio", "System audio"}};
    for (const auto& [name, title, tip] : inputsRow) {
        DockButton* button = add(name, title, DockButton::Face::glyph, tip);
        auto* menu = new QMenu(this);
        menu->setStyleSheet(kMenuStyle);
        button->setMenu(menu);
        menus_.emplace_back(name, menu);
        const QString n = name;
        button->onHover = [this, n](bool in) {
            hoveredInput_ = in ? std::optional<QString>(n) : std::nullopt;
            if (!in) return setHovered(std::nullopt);
            setHovered(inputHoverText(n));
        };
    }
    DockButton* options = add("options", "Options", DockButton::Face::capsule, "Countdown, frame rate, notes and more");
    auto* optionsMenu = new QMenu(this);
    optionsMenu->setStyleSheet(kMenuStyle);
    options->setMenu(optionsMenu);
    menus_.emplace_back("options", optionsMenu);
    options->onHover = [this](bool in) {
        setHovered(in ? std::optional(optionsHoverText(settings_.frameRate(), settings_.countdown())) : std::nullopt);
    };
    row->addSpacing(4);
    DockButton* record = add("record", "Record", DockButton::Face::record, "Start recording");
    connect(record, &QToolButton::clicked, this, [this] { flow_.recordFromPicker(); });
    record->onHover = [this, record](bool in) {
        setHovered(in ? std::optional<std::string>(record->isEnabled() ? "Start recording" : "Choose a window or device first")
                      : std::nullopt);
    };

    // The window list opens on a secondary click on Window.
    QToolButton* window = buttonFor("window");
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(window, &QWidget::customContextMenuRequested, this, [this, window](const QPoint& at) {
        QMenu menu(this);
        menu.setStyleSheet(kMenuStyle);
        const std::vector<WindowEntry> entries = windowList ? windowList() : std::vector<WindowEntry>{};
        for (const WindowEntry& entry : entries) {
            QAction* action = menu.addAction(QString::fromStdString(entry.menuText()));
            connect(action, &QAction::triggered, this, [this, entry] { if (onRecordWindow) onRecordWindow(entry); });
        }
        if (entries.empty()) menu.addAction("No windows to record")->setEnabled(false);
        menu.exec(window->mapToGlobal(at));
        forgetHoverUnlessPointed(window);
    });
    for (const auto& [name, menu] : menus_) {
        connect(menu, &QMenu::aboutToShow, this, [this] { rebuildMenus(); });
        // A menu holds the pointer while it is open, so its button hears no leave: once it
        // closes, the button is told whether the pointer is still on it.
        // Told after the chosen item has run: the bar's refresh rebuilds the menus, which would
        // take the item away before it is triggered.
        QToolButton* button = buttonFor(name);
        connect(menu, &QMenu::aboutToHide, this, [this, button] {
            QTimer::singleShot(0, this, [this, button] { forgetHoverUnlessPointed(button); });
        });
    }

    // The microphone's face follows the coordinator's level while the bar is up.
    auto* levels = new QTimer(this);
    levels->setInterval(33);
    connect(levels, &QTimer::timeout, this, [this] {
        if (!isVisible()) return;
        if (auto* mic = static_cast<DockButton*>(buttonFor("mic")))
            mic->setLevel(settings_.micID() ? std::optional(flow_.micLevel()) : std::nullopt);
    });
    levels->start();

    observer_ = settings_.addObserver([this](std::string_view) {
        QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    });
}

PickerBar::~PickerBar() { settings_.removeObserver(observer_); }

QMenu* PickerBar::menuFor(const QString& name) const {
    for (const auto& [n, menu] : menus_)
        if (n == name) return menu;
    return nullptr;
}

QToolButton* PickerBar::buttonFor(const QString& name) const {
    for (const auto& [n, button] : buttons_)
        if (n == name) return button;
    return nullptr;
}

std::string PickerBar::inputHoverText(const QString& name) const {
    if (name == "camera") return cameraHoverText(cameras_, settings_.cameraID());
    if (name == "mic") return microphoneHoverText(mics_, settings_.micID());
    return systemAudioHoverText(settings_.systemAudio(), runningApps_);
}

void PickerBar::forgetHoverUnlessPointed(QToolButton* button) {
    if (!button || (isVisible() && button->rect().contains(button->mapFromGlobal(QCursor::pos())))) return;
    button->setAttribute(Qt::WA_UnderMouse, false);
    if (auto* dock = dynamic_cast<DockButton*>(button); dock && dock->onHover) dock->onHover(false);
    button->update();
}

void PickerBar::hideEvent(QHideEvent* event) {
    // The pointer is elsewhere when the bar shows again: nothing of it is hovered then.
    for (const auto& [name, button] : buttons_) button->setAttribute(Qt::WA_UnderMouse, false);
    hoveredInput_.reset();
    hovered_.reset();
    refresh();
    FloatingPanel::hideEvent(event);
}

void PickerBar::setHovered(std::optional<std::string> text) {
    hovered_ = std::move(text);
    refresh();
}

namespace {

AccessState accessTo(PrivacyPane pane) {
    return permissionState(pane, PermissionProbes::system()).granted ? AccessState::granted : AccessState::denied;
}

// Linux has no privacy pane to open: the sentence says what to change instead.
void explainAccess(QWidget* parent, PrivacyPane pane) {
    const PermissionState state = permissionState(pane, PermissionProbes::system());
    QMessageBox::information(parent, pane == PrivacyPane::camera ? "Camera access" : "Microphone access",
                             QString::fromStdString(state.granted ? std::string("Access is on.") : state.missing));
}

}  // namespace

void PickerBar::chooseCamera(const std::string& value) {
    if (value == kTogglePreview) {
        settings_.setHideCameraPreview(!settings_.hideCameraPreview());
        flow_.updateCameraPreview();
        return;
    }
    if (value == kOpenPrivacy) return explainAccess(this, PrivacyPane::camera);
    settings_.setCameraID(value.empty() ? std::nullopt : std::optional(value));
    flow_.startSelectedInputs();
}

void PickerBar::chooseMicrophone(const std::string& value) {
    if (value == kOpenPrivacy) return explainAccess(this, PrivacyPane::microphone);
    settings_.setMicID(value.empty() ? std::nullopt : std::optional(value));
    flow_.startSelectedInputs();
}

void PickerBar::chooseSystemAudio(const std::string& value) {
    if (value == "off") settings_.setSystemAudio(SystemAudioChoice::off());
    else if (value == "all") settings_.setSystemAudio(SystemAudioChoice::allApps());
    else settings_.setSystemAudio(toggleAudioApp(settings_.systemAudio(), value));
}

void PickerBar::chooseOption(const std::string& value) {
    if (value.rfind("countdown:", 0) == 0) settings_.setCountdown(std::stoll(value.substr(10)));
    else if (value.rfind("fps:", 0) == 0) settings_.setFrameRate(std::stoll(value.substr(4)));
    else if (value == "hideIcons") settings_.setHideDesktopIcons(!settings_.hideDesktopIcons());
    else if (value == "showSelf") settings_.setShowSelfInRecordings(!settings_.showSelfInRecordings());
    else if (value == "keys") settings_.setCaptureKeystrokes(!settings_.captureKeystrokes());
    else if (value == "notes") {
        if (onToggleSpeakerNotes) onToggleSpeakerNotes();
    }
    else if (value == "settings") {
        if (onShowSettings) onShowSettings();
    }
    else if (value == "projects") {
        if (onShowProjects) onShowProjects();
    }
    else if (value == "chooseShare") {
        // The desktop asks again at the next take; the hint says so at once.
        forgetShareChoices(settings_.defaults());
        refresh();
    }
}

void PickerBar::rebuildMenus() {
    fillMenu(menuFor("camera"), cameraMenu(cameras_, settings_.cameraID(), settings_.hideCameraPreview(), accessTo(PrivacyPane::camera)),
             [this](const std::string& v) { chooseCamera(v); });
    fillMenu(menuFor("mic"), microphoneMenu(mics_, settings_.micID(), accessTo(PrivacyPane::microphone)),
             [this](const std::string& v) { chooseMicrophone(v); });
    fillMenu(menuFor("audio"), systemAudioMenu(settings_.systemAudio(), runningApps_),
             [this](const std::string& v) { chooseSystemAudio(v); });
    fillMenu(menuFor("options"), qm::optionsMenu(settings_, sessionCaptureBackend() == CaptureBackend::portal,
                                                    QGuiApplication::platformName() == "xcb"),
             [this](const std::string& v) { chooseOption(v); });
    // No phone or tablet capture exists on this system, so the list of devices stays empty.
    QMenu* devices = menuFor("device");
    devices->clear();
    devices->addAction(QString::fromStdString(noDevicesText))->setEnabled(false);
}

void PickerBar::refresh() {
    const RecordingMode mode = settings_.mode();
    for (const auto& [name, button] : buttons_) {
        auto* dock = static_cast<DockButton*>(button);
        if (name == "display") dock->setSelected(mode == RecordingMode::display);
        if (name == "window") dock->setSelected(mode == RecordingMode::window);
        if (name == "area") dock->setSelected(mode == RecordingMode::area);
        if (name == "device") dock->setSelected(mode == RecordingMode::device);
        if (name == "camera") dock->setActive(settings_.cameraID().has_value());
        if (name == "mic") dock->setActive(settings_.micID().has_value());
        if (name == "audio") dock->setActive(settings_.systemAudio().kind != SystemAudioChoice::Kind::off);
        if (name == "record") {
            const bool enabled = mode != RecordingMode::window &&
                                 (mode != RecordingMode::device || flow_.selectedDeviceID().has_value());
            dock->setEnabled(enabled);
            dock->setToolTip(enabled ? "Start recording" : "Choose a window or device to start");
            const std::optional<KeyCombo> key = settings_.hotkeyFor(HotkeyAction::startStop);
            dock->setShortcutText(key ? QString::fromStdString(key->displayString()) : QString());
        }
    }
    // A choice made from an input's menu shows at once while the pointer stays on its button.
    if (hoveredInput_) hovered_ = inputHoverText(*hoveredInput_);
    std::optional<ShareChoice> desktopShare;
    if (sessionCaptureBackend() == CaptureBackend::portal)
        desktopShare = storedShareChoice(settings_.defaults(), mode == RecordingMode::window ? ScreenShareKind::window
                                                                                              : ScreenShareKind::screen);
    hint_->setText(
        QString::fromStdString(hovered_ ? *hovered_ : pickerHint(mode, flow_.selectedDeviceID(), desktopShare)));
    rebuildMenus();
}

void PickerBar::present(const QRect& screen) {
    cameras_ = inputs_.cameras();
    mics_ = inputs_.microphones();
    runningApps_ = runningApps ? runningApps() : std::vector<RunningApp>{};
    refresh();
    adjustSize();
    const QSize fit = sizeHint();
    const int width = fit.width() + 40 - 24, height = fit.height();
    resize(width, height);
    if (screen.isValid()) {
        const int x = static_cast<int>(std::lround(screen.center().x() + 0.5 - width / 2.0));
        const int y = screen.bottom() + 1 - 6 - height;
        orderFront(QPoint(x, y));
    } else {
        orderFront(pos());
    }
}

}  // namespace qm
