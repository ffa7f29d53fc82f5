#include "app/settings/settings_window.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "ai/ai_service_client.hpp"
#include "app/look/dark_style.hpp"
#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "app/settings/settings_form.hpp"
#include "core/ai/ai_prompts.hpp"
#include "core/package/file_io.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/user_defaults.hpp"
#include "core/settings/ai_consent.hpp"

namespace qm {

namespace {

// What a Wayland desktop withholds, said once where the input logs are set.
QString waylandNote(bool tray, bool portalShortcuts) {
    if (portalShortcuts)
        return "On Wayland the hot keys are the desktop's global shortcuts: it may ask you to confirm them, and its "
               "keyboard settings can change their keys.";
    return QString("On Wayland hot keys work only while a Quillmere window has the keyboard focus: elsewhere, start "
                   "and stop recordings from %1.")
        .arg(tray ? "the tray menu or the recording bar" : "the recording bar");
}

// Why the program's windows are in every Wayland recording.
const QString waylandOwnWindowsNote =
    "The desktop's screen sharing records every window on the shared screen, Quillmere's own included: move them "
    "off that screen, or record an area or a window. The countdown is gone before the first frame.";

QString qs(const std::string& s) { return QString::fromStdString(s); }

QPushButton* plainButton(const QString& title, QWidget* parent = nullptr) {
    auto* button = new QPushButton(title, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                                  " padding: 4px 12px; }"
                                  "QPushButton:hover { background: %4; }")
                              .arg(Theme::control.name(), Theme::textPrimary.name(QColor::HexArgb),
                                   Theme::hairline.name(QColor::HexArgb), Theme::control.lighter(125).name()));
    return button;
}

QScrollArea* scrolling(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidget(content);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }");
    return area;
}

// A choice list of fixed values; a stored value that is none of them shows no selection.
QComboBox* choices(const std::vector<std::pair<QString, long long>>& items) {
    auto* box = new QComboBox;
    box->setStyleSheet(QString("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                               " padding: 3px 10px; }"
                               "QComboBox::drop-down { border: none; width: 22px; }"
                               "QComboBox::down-arrow { image: url(%7); width: 12px; height: 12px; margin-right: 6px; }"
                               "QComboBox QAbstractItemView { background: %4; color: %2; border: 1px solid %3;"
                               " selection-background-color: %5; selection-color: %6; }")
                           .arg(Theme::control.name(), Theme::textPrimary.name(QColor::HexArgb),
                                Theme::hairline.name(QColor::HexArgb), Theme::elevated.name(), Theme::accent.name(),
                                Theme::onAccent.name(), iconFile(Icon::chevronDown, 12, Theme::textSecondary)));
    for (const auto& [title, value] : items) box->addItem(title, QVariant::fromValue(value));
    box->setMinimumWidth(130);
    return box;
}

void showValue(QComboBox* box, long long value) {
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(box->findData(QVariant::fromValue(value)));
}

}  // namespace

SettingsWindow::SettingsWindow(AppSettings& settings, SettingsWindowServices services, QWidget* parent)
    : QMainWindow(parent), settings_(settings), services_(std::move(services)) {
    setWindowTitle("Settings");
    setObjectName("settingsWindow");
    // The dark look whatever the application's palette is.
    setPalette(darkPalette(Theme::surface, Theme::control));
    if (services_.addMainMenu) services_.addMainMenu(menuBar());

    auto* central = new QWidget(this);
    central->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(20, 16, 20, 20);
    tabs_ = new QTabWidget(central);
    tabs_->tabBar()->setDrawBase(false);
    tabs_->setStyleSheet(QString("QTabWidget::pane { border: none; padding-top: 10px; background: transparent; }"
                                 "QTabWidget::tab-bar { alignment: center; }"
                                 "QTabBar::tab { background: transparent; color: %1; padding: 6px 14px; margin: 0 2px;"
                                 " border-radius: 6px; }"
                                 "QTabBar::tab:selected { background: %2; color: %3; }"
                                 "QTabBar::tab:hover:!selected { color: %3; }")
                             .arg(Theme::textSecondary.name(QColor::HexArgb), Theme::control.name(),
                                  Theme::textPrimary.name(QColor::HexArgb)));
    tabs_->addTab(scrolling(makeGeneral()), "General");
    tabs_->addTab(scrolling(makeRecording()), "Recording");
    tabs_->addTab(scrolling(makeEditing()), "Editing");
    shortcuts_ = new ShortcutsPane(settings_, services_.hotkeys);
    tabs_->addTab(scrolling(shortcuts_), "Shortcuts");
    tabs_->addTab(scrolling(makeAI()), "AI");
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        refreshAccessibility();
        shortcuts_->refresh();
    });
    layout->addWidget(tabs_);
    setCentralWidget(central);
    resize(620, 580);

    observer_ = settings_.addObserver([this](std::string_view) {
        // Observers hear of a change before it is stored: show it once it is.
        if (refreshQueued_) return;
        refreshQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            refreshQueued_ = false;
            refresh();
        });
    });
    refresh();
}

SettingsWindow::~SettingsWindow() { settings_.removeObserver(observer_); }

QWidget* SettingsWindow::control(const std::string& key) const {
    const auto it = controls_.find(key);
    return it == controls_.end() ? nullptr : it->second;
}

ToggleSwitch* SettingsWindow::toggle(const std::string& key, std::function<bool()> get, std::function<void(bool)> set) {
    auto* button = new ToggleSwitch;
    button->setObjectName(qs(key));
    controls_[key] = button;
    connect(button, &QAbstractButton::toggled, this, [set](bool on) { set(on); });
    refreshers_.push_back([button, get] {
        const QSignalBlocker quiet(button);
        button->setChecked(get());
    });
    return button;
}

QWidget* SettingsWindow::makeGeneral() {
    auto* form = new SettingsForm;
    AppSettings& s = settings_;
    form->beginSection();
    auto* folder = new QWidget;
    auto* line = new QHBoxLayout(folder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    folderLabel_ = secondaryText({}, folder);
    folderLabel_->setWordWrap(false);
    folderLabel_->setFixedWidth(230);
    folderLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* change = plainButton("Change…", folder);
    change->setObjectName("changeProjectsFolder");
    connect(change, &QPushButton::clicked, this, [this] { chooseProjectsFolder(); });
    line->addWidget(folderLabel_);
    line->addWidget(change);
    controls_["projectsFolder"] = change;
    form->addRow("Projects folder", folder);
    form->addRow("Hide from the taskbar when no project is open", toggle("hideDockIcon", [&s] { return s.hideDockIcon(); },
                                                                          [this, &s](bool on) {
                                                                              s.setHideDockIcon(on);
                                                                              if (services_.updateActivationPolicy)
                                                                                  services_.updateActivationPolicy();
                                                                          }));
    form->addRow("Show the recording bar when the app opens",
                 toggle("showPickerAtLaunch", [&s] { return s.showPickerAtLaunch(); },
                        [&s](bool on) { s.setShowPickerAtLaunch(on); }));
    form->beginSection("Privacy");
    form->addNote("Recordings stay on this computer. The only network use is AI magic, and only when you press it.");
    form->addNote("Notifications that appear while you record are recorded too. To keep them out, turn on "
                  "Do Not Disturb in your desktop's settings before you start.");
    form->finish();
    return form;
}

QWidget* SettingsWindow::makeRecording() {
    auto* form = new SettingsForm;
    AppSettings& s = settings_;
    form->beginSection();
    form->addRow("Create zooms automatically",
                 toggle("createZooms", [&s] { return s.createZooms(); }, [&s](bool on) { s.setCreateZooms(on); }));
    QComboBox* countdown = choices({{"Off", 0}, {"3 seconds", 3}, {"5 seconds", 5}, {"10 seconds", 10}});
    countdown->setObjectName("countdown");
    controls_["countdown"] = countdown;
    connect(countdown, &QComboBox::activated, this,
            [&s, countdown](int index) { s.setCountdown(countdown->itemData(index).toLongLong()); });
    refreshers_.push_back([countdown, &s] { showValue(countdown, s.countdown()); });
    form->addRow("Countdown", countdown);
    QComboBox* rate = choices({{"30 fps", 30}, {"60 fps", 60}});
    rate->setObjectName("frameRate");
    controls_["frameRate"] = rate;
    connect(rate, &QComboBox::activated, this, [&s, rate](int index) { s.setFrameRate(rate->itemData(index).toLongLong()); });
    refreshers_.push_back([rate, &s] { showValue(rate, s.frameRate()); });
    form->addRow("Frame rate", rate);
    form->addRow("Record with HEVC (smaller files, larger displays)",
                 toggle("useHEVC", [&s] { return s.useHEVC(); }, [&s](bool on) { s.setUseHEVC(on); }),
                 "Off by default: this computer encodes in software, where HEVC falls behind at 60 fps and drops "
                 "frames. H.264 keeps up.");
    form->addRow("Hide desktop icons", toggle("hideDesktopIcons", [&s] { return s.hideDesktopIcons(); },
                                              [&s](bool on) { s.setHideDesktopIcons(on); }));
    const bool wayland = services_.wayland && services_.wayland();
    if (wayland) {
        // Not a choice here: the desktop decides what its screen sharing shows.
        QLabel* always = secondaryText("Always, on Wayland", nullptr);
        always->setObjectName("showSelfOnWayland");
        form->addRow("Show Quillmere in recordings", always);
        form->addNote(waylandOwnWindowsNote)->setObjectName("showSelfOnWaylandNote");
    } else {
        form->addRow("Show Quillmere in recordings",
                     toggle("showSelfInRecordings", [&s] { return s.showSelfInRecordings(); },
                            [&s](bool on) { s.setShowSelfInRecordings(on); }),
                     "Records the editor and other Quillmere windows, and lets you pick them in Window mode. The "
                     "recording controls stay hidden.");
    }
    form->beginSection("Keystrokes and clicks");
    if (wayland) {
        QLabel* note = secondaryText(waylandNote(services_.trayAvailable && services_.trayAvailable(),
                                                 services_.portalShortcuts && services_.portalShortcuts()),
                                     nullptr);
        note->setObjectName("waylandNote");
        form->addWideRow(note);
    }
    if (services_.waylandInput) form->addWideRow(makeWaylandInputRow());
    form->addRow("Capture keystrokes", toggle("captureKeystrokes", [&s] { return s.captureKeystrokes(); },
                                              [&s](bool on) { s.setCaptureKeystrokes(on); }));
    form->addRow("Only shortcuts, never ordinary typing",
                 toggle("logOnlyShortcuts", [&s] { return s.logOnlyShortcuts(); },
                        [&s](bool on) { s.setLogOnlyShortcuts(on); }));
    form->addRow("Note the control under each click",
                 toggle("captureClickedElements", [&s] { return s.captureClickedElements(); },
                        [&s](bool on) { s.setCaptureClickedElements(on); }),
                 "Lets zooms frame the button or field you clicked, and names it in written guides.");
    auto* note = new QWidget;
    auto* line = new QHBoxLayout(note);
    line->setContentsMargins(0, 0, 0, 0);
    accessibilityText_ = secondaryText({}, note);
    accessibilityText_->setObjectName("accessibilityNote");
    accessibilityButton_ = plainButton("Turn On…", note);
    accessibilityButton_->setObjectName("accessibilityHelp");
    connect(accessibilityButton_, &QPushButton::clicked, this, [this] {
        const PermissionState state = permissionState(PrivacyPane::accessibility, services_.probes);
        if (!state.granted) QMessageBox::information(this, "Accessibility", qs(state.missing));
        refreshAccessibility();
    });
    line->addWidget(accessibilityText_, 1);
    line->addWidget(accessibilityButton_);
    form->addWideRow(note);
    form->finish();
    return form;
}

QWidget* SettingsWindow::makeEditing() {
    auto* form = new SettingsForm;
    AppSettings& s = settings_;
    form->beginSection();
    form->addRow("Use last project settings as default for new recordings.",
                 toggle("useLastProjectSettings", [&s] { return s.useLastProjectSettings(); },
                        [&s](bool on) { s.setUseLastProjectSettings(on); }));
    auto* zoom = new QWidget;
    auto* line = new QHBoxLayout(zoom);
    line->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, zoom);
    slider->setObjectName("defaultZoomLevel");
    slider->setRange(110, 600);
    slider->setFixedWidth(180);
    controls_["defaultZoomLevel"] = slider;
    zoomValue_ = new QLabel(zoom);
    zoomValue_->setObjectName("defaultZoomLevelText");
    zoomValue_->setFixedWidth(44);
    zoomValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits("DejaVu Sans Mono");
    digits.setPixelSize(12);
    zoomValue_->setFont(digits);
    zoomValue_->setStyleSheet(QString("color: %1;").arg(Theme::textPrimary.name(QColor::HexArgb)));
    connect(slider, &QSlider::valueChanged, this, [this, &s](int value) {
        s.setDefaultZoomLevel(value / 100.0);
        zoomValue_->setText(QString::asprintf("%.1fx", s.defaultZoomLevel()));
    });
    refreshers_.push_back([this, slider, &s] {
        const QSignalBlocker quiet(slider);
        slider->setValue(static_cast<int>(std::lround(s.defaultZoomLevel() * 100)));
        zoomValue_->setText(QString::asprintf("%.1fx", s.defaultZoomLevel()));
    });
    line->addWidget(slider);
    line->addWidget(zoomValue_);
    form->addRow("Default zoom level", zoom);
    form->addRow("Performance preview (no motion blur)",
                 toggle("previewPerformanceMode", [&s] { return s.previewPerformanceMode(); },
                        [&s](bool on) { s.setPreviewPerformanceMode(on); }));
    form->addRow("Power saving preview",
                 toggle("powerSaving", [&s] { return s.powerSaving(); }, [&s](bool on) { s.setPowerSaving(on); }));
    form->finish();
    return form;
}

QWidget* SettingsWindow::makeAI() {
    auto* form = new SettingsForm;
    form->beginSection();
    // Whether an address is set (whether it answers is for Test connection), else where to set it.
    auto* state = new QLabel;
    state->setObjectName("aiServiceState");
    form->addRow("AI service", state);
    auto* address = new QLineEdit;
    address->setStyleSheet(QString("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px;"
                                   " padding: 3px 8px; selection-background-color: %4; }")
                               .arg(Theme::control.name(), Theme::textPrimary.name(QColor::HexArgb),
                                    Theme::hairline.name(QColor::HexArgb), Theme::accent.name()));
    address->setObjectName("aiServiceAddress");
    address->setPlaceholderText("https://ai.example.com/");
    address->setClearButtonEnabled(true);
    address->setMinimumWidth(320);
    controls_["aiServiceAddress"] = address;
    form->addRow("Service address", address, "The address of the AI service that AI magic and AI chapters use.");
    auto* test = plainButton("Test connection");
    test->setObjectName("testAIConnection");
    controls_["testAIConnection"] = test;
    auto* result = new QLabel;
    result->setObjectName("aiConnectionResult");
    result->setWordWrap(true);
    result->setStyleSheet(QString("color: %1;").arg(Theme::textSecondary.name()));
    auto* testRow = new QWidget;
    auto* testLine = new QHBoxLayout(testRow);
    testLine->setContentsMargins(0, 2, 0, 6);
    testLine->addWidget(test);
    testLine->addWidget(result, 1);
    form->addWideRow(testRow);
    auto& defaults = settings_.defaults();
    const auto showState = [state, &defaults] {
        const bool setUp = aiServiceBaseURL(defaults.text(aiServiceURLKey)) != AIProtocol::defaultBaseURL;
        state->setText(setUp ? "Set up" : "Not set up: enter its address below.");
        state->setStyleSheet(QString("color: %1;").arg(setUp ? Theme::accent.name() : QColor(255, 214, 10).name()));
    };
    refreshers_.push_back([address, showState, &defaults] {
        if (!address->hasFocus()) address->setText(QString::fromStdString(defaults.text(aiServiceURLKey).value_or("")));
        showState();
    });
    connect(address, &QLineEdit::editingFinished, this, [address, showState, &defaults] {
        const std::string text = address->text().trimmed().toStdString();
        if (text.empty()) {
            defaults.remove(aiServiceURLKey);
        } else {
            defaults.set(aiServiceURLKey, text);
        }
        showState();
    });
    connect(test, &QPushButton::clicked, this, [address, test, result] {
        const std::string text = address->text().trimmed().toStdString();
        test->setEnabled(false);
        result->setText(QString::fromUtf8("Testing\u2026"));
        QPointer<QLabel> guard(result);
        QPointer<QPushButton> button(test);
        QThreadPool::globalInstance()->start([text, guard, button] {
            CurlHttpClient http;
            const QString answer = QString::fromStdString(testAIServiceConnection(http, text));
            QMetaObject::invokeMethod(qApp, [answer, guard, button] {
                if (guard) guard->setText(answer);
                if (button) button->setEnabled(true);
            }, Qt::QueuedConnection);
        });
    });
    form->addNote("AI magic and AI chapters send their requests to this service, and only to it.");
    form->beginSection("What AI sends");
    form->addNote(QString("Only when you press AI magic or write chapters. AI magic sends up to %1 still frames of the "
                          "recording, its size and length, the recorded app\u2019s name, the path of the pointer, "
                          "where and when you clicked, the timing of scrolling and typing, and the keyboard shortcuts "
                          "you pressed. Writing chapters sends %2 still frames, the transcript, where and when you "
                          "clicked with the names of the controls, and the keyboard shortcuts. Typed text is never "
                          "sent. What the service keeps, and for how long, is up to that service. Nothing is sent "
                          "otherwise.")
                      .arg(AIZoomPrompt::mostFrames)
                      .arg(AIChapterPrompt::frameCount));
    auto* reset = plainButton("Ask again before the next upload");
    reset->setObjectName("resetConsents");
    controls_["resetConsents"] = reset;
    connect(reset, &QPushButton::clicked, this, [this] { resetConsents(); });
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->addWidget(reset);
    line->addStretch(1);
    form->addWideRow(row);
    form->finish();
    return form;
}

void SettingsWindow::chooseProjectsFolder() {
    if (!services_.chooseFolder) return;
    if (const auto chosen = services_.chooseFolder(settings_.projectsFolderPath())) {
        // Said now, while another can be chosen, rather than when a take cannot start.
        if (const auto problem = writeProblemIn(*chosen)) {
            if (services_.tell)
                services_.tell("That folder can't hold recordings. \u201C" + *chosen + "\u201D: " + *problem +
                               ". Choose another folder.");
        } else {
            settings_.setProjectsFolderPath(*chosen);
        }
    }
    refresh();
}

void SettingsWindow::resetConsents() {
    settings_.defaults().set(ai_consent::magicKey, false);
    settings_.defaults().set(ai_consent::chaptersKey, false);
}

void SettingsWindow::refresh() {
    for (const auto& refresher : refreshers_) refresher();
    const QString path = qs(settings_.projectsFolderPath());
    folderLabel_->setText(folderLabel_->fontMetrics().elidedText(path, Qt::ElideMiddle, folderLabel_->width()));
    folderLabel_->setToolTip(path);
    refreshAccessibility();
    refreshWaylandInput();
    shortcuts_->refresh();
}

void SettingsWindow::refreshAccessibility() {
    const bool on = permissionState(PrivacyPane::accessibility, services_.probes).granted;
    accessibilityText_->setText(on ? "Accessibility is on." : "The accessibility bus is not running.");
    accessibilityButton_->setVisible(!on);
}

QWidget* SettingsWindow::makeWaylandInputRow() {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(WaylandInputConsent::title, row);
    title->setStyleSheet(QString("color: %1;").arg(Theme::textPrimary.name(QColor::HexArgb)));
    texts->addWidget(title);
    waylandInputText_ = secondaryText({}, row);
    waylandInputText_->setObjectName("waylandInputState");
    texts->addWidget(waylandInputText_);
    line->addLayout(texts, 1);
    waylandInputButton_ = plainButton({}, row);
    waylandInputButton_->setObjectName("waylandInputAction");
    connect(waylandInputButton_, &QPushButton::clicked, this, [this] { actOnWaylandInput(); });
    line->addWidget(waylandInputButton_, 0, Qt::AlignVCenter);
    return row;
}

void SettingsWindow::refreshWaylandInput() {
    if (!services_.waylandInput || !waylandInputText_) return;
    const WaylandInputConsent::State state = services_.waylandInput->state();
    waylandInputText_->setText(qs(state.status));
    waylandInputButton_->setText(qs(state.action));
    waylandInputButton_->setVisible(!state.action.empty());
}

void SettingsWindow::actOnWaylandInput() {
    const std::shared_ptr<WaylandInputConsent> consent = services_.waylandInput;
    if (!consent) return;
    if (consent->state().access == InputAccess::throughPolkit) {
        consent->withdraw();
        refreshWaylandInput();
        return;
    }
    waylandInputButton_->setEnabled(false);
    askInBackground(consent, this, [this](const std::optional<std::string>& refused) {
        waylandInputButton_->setEnabled(true);
        if (refused && services_.tell) services_.tell(*refused);
        refreshWaylandInput();
    });
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    refresh();
}

}  // namespace qm
