#include "app/sheets/export_sheet.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <mutex>
#include <thread>

#include "analysis/camera_export_inputs.hpp"
#include "app/look/focus_spot.hpp"
#include "app/look/icons.hpp"
#include "app/look/steady_height.hpp"
#include "app/look/theme.hpp"
#include "app/sheets/destination_picker.hpp"
#include "app/sheets/export_sheet_model.hpp"
#include "app/sheets/sheet_controls.hpp"
#include "app/sheets/sheet_frame.hpp"
#include "core/package/file_io.hpp"
#include "core/settings/settings_paths.hpp"
#include "core/story/destinations.hpp"
#include "editor/editor_document.hpp"
#include "editor/file_commands.hpp"
#include "export/export_engine.hpp"
#include "platform/desktop/sleep_inhibitor.hpp"

namespace qm {

namespace {

namespace fs = std::filesystem;

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr int sheetWidth = 500;
constexpr int padding = 26;
constexpr int innerWidth = sheetWidth - 2 * padding;

const QColor warningYellow(255, 214, 10, 204);
const QColor systemGreen(50, 215, 75);
const QColor systemRed(255, 69, 58);

QColor whiteAt(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

QPushButton* plainButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

QPushButton* prominentButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName("exportMainButton");
    b->setStyleSheet(QString("QPushButton { background: %1; color: %2; font-weight: 600; }"
                             "QPushButton:hover { background: %3; }")
                         .arg(Theme::accent.name(), Theme::onAccent.name(), Theme::accent.lighter(110).name()));
    b->setDefault(true);
    return b;
}

QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet("QPushButton { background: transparent; color: " + cssColour(Theme::textSecondary) +
                     "; font-size: 12px; padding: 0; }"
                     "QPushButton:hover { color: white; background: transparent; }");
    return b;
}

}  // namespace

QMimeData* exportClipboardData(const fs::path& file, ExportFormat format) {
    auto* data = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(qs(file.string()));
    data->setUrls({url});
    data->setData("x-special/gnome-copied-files", QByteArray("copy\n") + url.toEncoded());
    if (format == ExportFormat::gif) {
        QFile f(qs(file.string()));
        if (f.open(QIODevice::ReadOnly)) data->setData("image/gif", f.readAll());
    }
    return data;
}

ExportSheet::ExportSheet(std::shared_ptr<EditorDocument> document, bool toClipboard, QWidget* parent)
    : QDialog(parent), clipboardFolder(ExportSheetModel::clipboardFolder()), document_(std::move(document)),
      toClipboard_(toClipboard) {
    setObjectName("exportSheet");
    setWindowTitle(toClipboard ? "Copy to Clipboard" : "Export");
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(sheetWidth);
    setStyleSheet(QString("QDialog#exportSheet { background: %1; }"
                          "QLabel { color: %2; }"
                          "QPushButton { background: %3; color: %2; border: none; border-radius: 6px;"
                          " padding: 5px 14px; font-size: 13px; }"
                          "QPushButton:hover { background: %4; }"
                          "QCheckBox { color: %2; }"
                          "QProgressBar { background: %3; border: none; border-radius: 3px; }"
                          "QProgressBar::chunk { background: %5; border-radius: 3px; }")
                          .arg(Theme::surface.name(), cssColour(Theme::textPrimary), Theme::control.name(),
                               Theme::control.lighter(125).name(), Theme::accent.name()) +
                      checkBoxStyle());
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(padding, padding, padding, padding);
    outer_->setSpacing(18);
    auto* title = sheetTitle(toClipboard ? "Copy to Clipboard" : "Export", this);
    outer_->addWidget(title);
    keepTallestHeight(this, outer_);
    // The project's stored defaults are where every opening starts. The sheet opens as tall
    // as its tallest choices (every option by hand, for a movie) need, so that no later
    // choice or state moves it or changes its size.
    const ExportSettings stored = document_->project().exportDefaults;
    settings_ = stored;
    settings_.destination = Destination::custom;
    settings_.format = ExportFormat::mp4;
    settings_.resolution = ExportResolution::p2160;  // the most lines of plan: an upscale, perhaps HEVC
    rebuild();
    QEvent measure(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &measure);
    settings_ = stored;
    rebuild();
}

namespace {

// The exports the sheets started, for stopEveryExport: each one's engine and whether its
// thread still runs.
struct RunningExport {
    std::weak_ptr<ExportEngine> engine;
    std::shared_ptr<std::atomic<bool>> done;
};
std::mutex runningMutex;
std::vector<RunningExport>& runningExports() {
    static std::vector<RunningExport> exports;
    return exports;
}

}  // namespace

int ExportSheet::stopEveryExport() {
    std::lock_guard lock(runningMutex);
    auto& exports = runningExports();
    std::erase_if(exports, [](const RunningExport& running) { return running.done->load(); });
    for (const RunningExport& running : exports)
        if (const auto engine = running.engine.lock()) engine->cancel();
    return static_cast<int>(exports.size());
}

int ExportSheet::exportsUnderWay() {
    std::lock_guard lock(runningMutex);
    int count = 0;
    for (const RunningExport& running : runningExports()) {
        const auto engine = running.engine.lock();
        if (!running.done->load() && engine && !engine->isCancelled()) ++count;
    }
    return count;
}

bool ExportSheet::confirmStop() {
    if (!progress_ || !engine_ || engine_->isCancelled()) return true;
    const auto& dialogs = document_->environment().dialogs;
    // A question nobody can be asked keeps the export going.
    if (!dialogs) return false;
    const int answer = dialogs->ask("Stop the export?", "The video isn't finished. If you stop now, no file is written.",
                                    {"Keep Exporting", "Stop Export"});
    if (answer != 1) return false;
    cancelExport();
    return true;
}

void ExportSheet::reject() {
    if (confirmStop()) QDialog::reject();
}

ExportSheet::~ExportSheet() {
    // An export nobody can see any more is stopped; the file at its target stays as it was.
    if (progress_ && engine_) engine_->cancel();
}

void ExportSheet::setSettings(const ExportSettings& settings) {
    // The failure was of the other format's export: it no longer stands under this one.
    if (settings.format != settings_.format) error_.reset();
    settings_ = settings;
    rebuild();
}

void ExportSheet::rebuild() {
    const std::optional<FocusSpot> focus = focusSpotIn(content_);
    if (content_) {
        // The old content may hold the control whose signal brought us here: it goes once
        // control returns to the event loop, and it stops being part of the sheet at once.
        content_->hide();
        outer_->removeWidget(content_);
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    mainButton_ = nullptr;
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // The choices stay in view, and still, while the export runs and after it: the progress
    // and the result take the place of the plan and the buttons below them.
    auto* choices = new QWidget(content_);
    choices->setObjectName("exportChoices");
    auto* choicesColumn = new QVBoxLayout(choices);
    choicesColumn->setContentsMargins(0, 0, 0, 0);
    choicesColumn->setSpacing(18);
    buildChoices(choices, choicesColumn);
    choices->setEnabled(!result_ && !progress_);
    column->addWidget(choices);
    auto* lower = new QVBoxLayout;
    lower->setSpacing(12);
    if (result_) {
        buildResult(lower);
    } else if (progress_) {
        buildProgress(lower);
    } else {
        lower->setSpacing(18);
        buildSettings(lower);
    }
    column->addLayout(lower, 1);
    content_->setFixedWidth(innerWidth);
    // The content takes the room the sheet keeps from a taller state.
    outer_->addWidget(content_, 1);
    content_->show();
    if (focus) restoreFocusSpot(content_, *focus);  // the keyboard keeps its place
}

void ExportSheet::buildChoices(QWidget* host, QVBoxLayout* column) {
    const Project& project = document_->project();
    if (!toClipboard_) {
        column->addWidget(new DestinationPicker(project, settings_, [this](const ExportSettings& s) { setSettings(s); },
                                                host));
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* guide = linkButton(QString::fromUtf8("Step-by-step guide instead\u2026"), host);
        guide->setIcon(QIcon(iconPixmap(Icon::list, 13, Theme::accent)));
        guide->setObjectName("guideInstead");
        connect(guide, &QPushButton::clicked, this, [this] { openGuideInstead(); });
        row->addWidget(guide);
        column->addLayout(row);
    }

    if (toClipboard_ || settings_.destination == Destination::custom) {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(14);
        int r = 0;
        auto addRow = [&](const QString& label, QWidget* control) {
            grid->addWidget(sheetLine(label, 13, whiteAt(0.6), host), r, 0, Qt::AlignLeft | Qt::AlignVCenter);
            grid->addWidget(control, r, 1);
            ++r;
        };
        auto picker = [&](std::vector<std::pair<std::int64_t, QString>> options, std::int64_t current,
                          std::function<void(ExportSettings&, std::int64_t)> set) {
            return new SegmentedControl(std::move(options), current,
                                        [this, set](std::int64_t v) {
                                            ExportSettings s = settings_;
                                            set(s, v);
                                            setSettings(s);
                                        },
                                        host);
        };
        auto numbers = [](const auto& list, const char* unit) {
            std::vector<std::pair<std::int64_t, QString>> out;
            for (std::int64_t n : list) out.emplace_back(n, QString::number(n) + unit);
            return out;
        };
        addRow("Format", picker({{0, "MP4"}, {1, "GIF"}}, settings_.format == ExportFormat::gif ? 1 : 0,
                                [](ExportSettings& s, std::int64_t v) {
                                    s.format = v == 1 ? ExportFormat::gif : ExportFormat::mp4;
                                }));
        if (settings_.format == ExportFormat::gif) {
            addRow("Size", picker(numbers(ExportSheetModel::gifLongSideOptions, " px"), settings_.gifLongSide,
                                  [](ExportSettings& s, std::int64_t v) { s.gifLongSide = v; }));
            addRow("Frame rate", picker(numbers(ExportSheetModel::gifFPSOptions, ""), settings_.gifFPS,
                                        [](ExportSettings& s, std::int64_t v) { s.gifFPS = v; }));
        } else {
            std::vector<std::pair<std::int64_t, QString>> sizes, qualities, codecs;
            for (const auto& [value, raw] : EnumStrings<ExportResolution>::names)
                sizes.emplace_back(static_cast<std::int64_t>(value), qs(ExportSheetModel::resolutionLabel(value)));
            for (const auto& [value, raw] : EnumStrings<ExportQuality>::names)
                qualities.emplace_back(static_cast<std::int64_t>(value), qs(ExportSheetModel::qualityLabel(value)));
            for (const auto& [value, raw] : EnumStrings<ExportCodec>::names)
                codecs.emplace_back(static_cast<std::int64_t>(value), qs(std::string(title(value))));
            addRow("Output size", picker(sizes, static_cast<std::int64_t>(settings_.resolution),
                                         [](ExportSettings& s, std::int64_t v) {
                                             s.resolution = static_cast<ExportResolution>(v);
                                         }));
            addRow("Frame rate", picker(numbers(ExportSheetModel::fpsOptions, " fps"), settings_.fps,
                                        [](ExportSettings& s, std::int64_t v) { s.fps = v; }));
            addRow("Quality", picker(qualities, static_cast<std::int64_t>(settings_.quality),
                                     [](ExportSettings& s, std::int64_t v) { s.quality = static_cast<ExportQuality>(v); }));
            addRow("Codec", picker(codecs, static_cast<std::int64_t>(settings_.codec),
                                   [](ExportSettings& s, std::int64_t v) { s.codec = static_cast<ExportCodec>(v); }));
            auto* sound = new QCheckBox("Include sound", host);
            sound->setObjectName("includeSound");
            sound->setChecked(settings_.includeAudio);
            connect(sound, &QCheckBox::toggled, this, [this](bool on) {
                ExportSettings s = settings_;
                s.includeAudio = on;
                setSettings(s);
            });
            addRow("Sound", sound);
            if (!project.chapters.empty()) {
                auto* chapters = new QCheckBox(qs(ExportSheetModel::chaptersLabel(project.chapters.size())), host);
                chapters->setObjectName("embedChapters");
                chapters->setChecked(settings_.embedChapters);
                connect(chapters, &QCheckBox::toggled, this, [this](bool on) {
                    ExportSettings s = settings_;
                    s.embedChapters = on;
                    setSettings(s);
                });
                addRow("Chapters", chapters);
            }
        }
        grid->setColumnStretch(1, 1);
        column->addLayout(grid);
    } else {
        auto* customize = linkButton("Customize these settings", host);
        customize->setObjectName("customize");
        connect(customize, &QPushButton::clicked, this, [this] { this->customize(); });
        auto* row = new QHBoxLayout;
        row->addWidget(customize);
        row->addStretch(1);
        column->addLayout(row);
    }
}

void ExportSheet::addPlan(QVBoxLayout* column) {
    QWidget* host = content_;
    const Project& project = document_->project();
    auto* plan = new QVBoxLayout;
    plan->setSpacing(4);
    const ExportPlan p = ExportSheetModel::plan(project, document_->assets(), settings_);
    for (const PlanLine& line :
         ExportSheetModel::planLines(project, p, document_->assets().manifest().source.pixelSize, settings_)) {
        QLabel* label = nullptr;
        switch (line.kind) {
        case PlanLine::Kind::summary: {
            label = sheetLine(qs(line.text), 13, Theme::textPrimary, host);
            QFont mono("DejaVu Sans Mono");
            mono.setPixelSize(13);
            label->setFont(mono);
            label->setObjectName("planSummary");
            break;
        }
        case PlanLine::Kind::warning: label = sheetLine(qs(line.text), 12, warningYellow, host, innerWidth); break;
        case PlanLine::Kind::note: label = sheetLine(qs(line.text), 12, whiteAt(0.45), host, innerWidth); break;
        case PlanLine::Kind::hint: label = sheetLine(qs(line.text), 12, whiteAt(0.4), host, innerWidth); break;
        }
        plan->addWidget(label);
    }
    column->addLayout(plan);
}

void ExportSheet::buildSettings(QVBoxLayout* column) {
    QWidget* host = content_;
    addPlan(column);

    if (error_) {
        auto* e = sheetLine(qs(*error_), 13, systemRed, host, innerWidth);
        e->setObjectName("exportError");
        column->addWidget(e);
    }

    auto* buttons = new QHBoxLayout;
    auto* cancel = plainButton("Cancel", host);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    mainButton_ = prominentButton(toClipboard_ ? "Copy to Clipboard" : QString::fromUtf8("Export to File\u2026"), host);
    connect(mainButton_, &QPushButton::clicked, this, [this] { startExport(); });
    buttons->addWidget(mainButton_, 0, Qt::AlignVCenter);
    column->addStretch(1);  // room kept from a taller state goes above the buttons
    column->addLayout(buttons);
}

void ExportSheet::buildProgress(QVBoxLayout* column) {
    QWidget* host = content_;
    const ExportProgress& p = *progress_;
    auto* bar = new QProgressBar(host);
    bar->setObjectName("exportProgress");
    bar->setRange(0, 1000);
    bar->setValue(static_cast<int>(std::clamp(p.fraction, 0.0, 1.0) * 1000));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    column->addWidget(bar);
    auto* row = new QHBoxLayout;
    QFont mono("DejaVu Sans Mono");
    mono.setPixelSize(13);
    auto* percent = sheetLine(qs(ExportSheetModel::progressPercent(p)), 13, Theme::textPrimary, host);
    percent->setFont(mono);
    percent->setObjectName("exportPercent");
    auto* detail = sheetLine(qs(ExportSheetModel::progressDetail(p)), 13, whiteAt(0.6), host);
    detail->setFont(mono);
    detail->setObjectName("exportDetail");
    row->addWidget(percent);
    row->addStretch(1);
    row->addWidget(detail);
    column->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = plainButton("Cancel", host);
    cancel->setObjectName("cancelExport");
    connect(cancel, &QPushButton::clicked, this, [this] { cancelExport(); });
    buttons->addWidget(cancel);
    column->addStretch(1);  // room kept from a taller state goes above the buttons
    column->addLayout(buttons);
}

void ExportSheet::buildResult(QVBoxLayout* column) {
    QWidget* host = content_;
    QLabel* done = nullptr;
    column->addWidget(sheetIconLine(Icon::check, toClipboard_ ? QString("Copied. Paste it anywhere.") : QString("Exported."),
                                    14, systemGreen, host, &done));
    done->setObjectName("exportDone");
    auto* path = sheetLine(qs(result_->string()), 12, whiteAt(0.5), host, innerWidth);
    QFont mono("DejaVu Sans Mono");
    mono.setPixelSize(12);
    path->setFont(mono);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(path);
    if (personMasks_ && personMasks_->sawNobody()) {
        auto* cutout = sheetLine("No person was found in the camera picture, so the background was not removed.", 12,
                                 warningYellow, host, innerWidth);
        cutout->setObjectName("cutoutNotApplied");
        column->addWidget(cutout);
    }
    auto* buttons = new QHBoxLayout;
    auto* reveal = plainButton("Show in Files", host);
    connect(reveal, &QPushButton::clicked, this, [this] { revealResult(); });
    buttons->addWidget(reveal);
    if (!toClipboard_) {
        auto* open = plainButton("Open", host);
        connect(open, &QPushButton::clicked, this,
                [this] { openOrSay(*document_, *result_); });
        buttons->addWidget(open);
    }
    buttons->addStretch(1);
    mainButton_ = prominentButton("Done", host);
    connect(mainButton_, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(mainButton_);
    column->addStretch(1);  // room kept from a taller state goes above the buttons
    column->addLayout(buttons);
}

void ExportSheet::customize() {
    ExportSettings s = settings_;
    s.destination = Destination::custom;
    setSettings(s);
}

void ExportSheet::openGuideInstead() {
    std::weak_ptr<EditorDocument> weak = document_;
    document_->setFlag(EditorDocument::Flag::showExport, false);
    QTimer::singleShot(300, qApp, [weak] {
        if (auto d = weak.lock()) d->setFlag(EditorDocument::Flag::showGuide, true);
    });
}

void ExportSheet::revealResult() {
    if (result_) showInFilesOrSay(*document_, *result_);
}

void ExportSheet::startExport() {
    // 1. The chosen settings become the project's defaults (one undo step when they changed).
    const ExportSettings settings = settings_;
    document_->edit("Export Settings", std::nullopt, [&](Project& p) { p.exportDefaults = settings; });

    // 2–3. The target.
    const Project project = document_->project();
    fs::path target;
    bool targetExisted = false;
    if (toClipboard_) {
        target = ExportSheetModel::prepareClipboardTarget(clipboardFolder, project.name, settings.format);
    } else {
        const auto& dialogs = document_->environment().dialogs;
        if (!dialogs) return;
        const bool gif = settings.format == ExportFormat::gif;
        const auto chosen = dialogs->chooseSaveFile(
            "Export", SettingsPaths::fromEnvironment().exportFolderFor(document_->package().url),
            ExportSheetModel::exportFileName(project.name, settings.format),
            {gif ? EditorDialogs::FileFilter{"GIF image", {"*.gif"}} : EditorDialogs::FileFilter{"MPEG-4 movie", {"*.mp4"}}});
        // The keyboard comes back to the sheet, not to the window under it (which the sheet
        // blocks), so that Escape and Ctrl+Q reach it while the export runs.
        activateWindow();
        if (!chosen) return;
        target = *chosen;
        std::error_code ignored;
        targetExisted = fs::exists(target, ignored);
    }

    // 4–7. The engine for the project as the destination prepares it.
    Project prepared = prepare(settings.destination, project);
    auto engine = std::make_shared<ExportEngine>(prepared, document_->sharedAssets(), settings, document_->derivatives(),
                                                 document_->cameraHiddenRanges(), document_->faceTrack());
    personMasks_ = personMasksForExport(project, document_->sharedAssets());
    engine->cameraMaskProvider = PersonMaskGate::provider(personMasks_);
    if (prepareEngine) prepareEngine(*engine);
    engine_ = engine;
    error_.reset();
    progress_ = ExportProgress{0, 0, 1, 0, 0};
    running_ = Running{++runs_, target, settings.destination, targetExisted, settings.format, prepared};
    rebuild();

    // 9. The export runs on its own thread and reports back to this one.
    const std::uint64_t run = running_.run;
    QPointer<ExportSheet> self(this);
    auto post = [](std::function<void()> fn) { QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection); };
    ++*working_;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(runningMutex);
        runningExports().push_back({engine, ended});
    }
    std::thread([engine, target, run, self, post, working = working_, ended] {
        struct Done {
            std::shared_ptr<std::atomic<int>> working;
            std::shared_ptr<std::atomic<bool>> ended;
            ~Done() {
                --*working;
                ended->store(true);
            }
        } done{working, ended};
        // The computer stays awake for as long as the export runs.
        const auto awake = inhibitSleep("Quillmere", "Exporting video");
        try {
            engine->run(target, [self, run, post](const ExportProgress& p) {
                post([self, run, p] {
                    if (self && self->running_.run == run) self->relayProgress(p);
                });
            });
            post([self, run] {
                if (self) self->finishExport(run);
            });
        } catch (const ExportError& e) {
            const bool cancelled = e.kind() == ExportError::Kind::cancelled;
            post([self, run, message = std::string(e.what()), cancelled] {
                if (self) self->failExport(run, message, cancelled);
            });
        } catch (const std::exception& e) {
            post([self, run, message = std::string(e.what())] {
                if (self) self->failExport(run, message, false);
            });
        }
    }).detach();
}

void ExportSheet::relayProgress(const ExportProgress& p) {
    if (!progress_ || result_) return;
    progress_ = p;
    if (!content_) return;
    if (auto* bar = content_->findChild<QProgressBar*>("exportProgress"))
        bar->setValue(static_cast<int>(std::clamp(p.fraction, 0.0, 1.0) * 1000));
    if (auto* percent = content_->findChild<QLabel*>("exportPercent"))
        percent->setText(qs(ExportSheetModel::progressPercent(p)));
    if (auto* detail = content_->findChild<QLabel*>("exportDetail"))
        detail->setText(qs(ExportSheetModel::progressDetail(p)));
}

void ExportSheet::cancelExport() {
    if (engine_) engine_->cancel();
    progress_.reset();
    rebuild();
}

void ExportSheet::finishExport(std::uint64_t run) {
    if (run != running_.run) return;
    if (!progress_) return;  // cancelled after the last frame: nothing is shown
    if (writesDescription(running_.destination) && !toClipboard_ && running_.prepared) {
        try {
            writeFileAtomically(ExportSheetModel::descriptionPath(running_.target, running_.targetExisted),
                                PublishingText::youtubeDescription(*running_.prepared));
        } catch (const std::exception&) {
            // The video is written; a missing description does not undo that.
        }
    }
    if (toClipboard_) QGuiApplication::clipboard()->setMimeData(exportClipboardData(running_.target, running_.format));
    result_ = running_.target;
    progress_.reset();
    rebuild();
    if (personMasks_ && personMasks_->sawNobody()) document_->setCameraShowsNobody();
    // A picture of the look that could not be read is named, as the video was made without it.
    if (engine_ && !engine_->notes().empty()) {
        std::string notice;
        for (const std::string& note : engine_->notes()) notice += (notice.empty() ? "" : " ") + note;
        document_->setNotice(notice);
    }
}

void ExportSheet::failExport(std::uint64_t run, const std::string& message, bool cancelled) {
    if (run != running_.run) return;
    progress_.reset();
    if (!cancelled) error_ = message;
    rebuild();
}

void ExportSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (mainButton_ && mainButton_->isEnabled()) mainButton_->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qm
