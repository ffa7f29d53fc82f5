#include "app/editor/editor_window.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

#include "app/editor/ai_chapter_writer.hpp"
#include "app/editor/document_ai_magic.hpp"
#include "app/editor/editor_parts.hpp"
#include "app/editor_dialogs.hpp"
#include "app/editor/preview_sound.hpp"
#include "app/editor/preview_stage.hpp"
#include "app/editor/app_editor_settings.hpp"
#include "core/settings/brand_kit_store.hpp"
#include "core/settings/user_defaults.hpp"
#include "app/editor/timeline_toolbar.hpp"
#include "app/inspector/inspector_view.hpp"
#include "app/sheets/editor_sheets.hpp"
#include "app/shell/app_coordinator.hpp"
#include "export/retake_splicer.hpp"
#include "app/shell/main_menu.hpp"
#include "app/timeline/timeline_widget.hpp"
#include "editor/preview_layout.hpp"
#include "app/shell/launch_switches.hpp"
#include "app/shell/theme.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/settings_paths.hpp"
#include "editor/editor_document.hpp"
#include "editor/file_commands.hpp"
#include "editor/preview_engine.hpp"
#include "editor/qt_editor_services.hpp"
#include "export/retake_splicer.hpp"

namespace qm {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The project lifecycle as the document asks for it.
class WindowCoordinator : public EditorCoordinator {
public:
    explicit WindowCoordinator(ProjectOpening& opener) : opener_(opener) {}
    void undoRetake(const ProjectPackage& package) override {
        if (AppCoordinator* coordinator = AppCoordinator::shared()) {
            coordinator->undoRetake(package);
            return;
        }
        closeEditor(package);
        std::string notice = "Back to the recording before the retake.";
        try {
            RetakeSplicer::undo(package);
        } catch (const std::exception& error) {
            notice = error.what();
        }
        opener_.openProject(package.url);
        if (!opener_.editors().empty()) opener_.editors().back()->setNotice(notice);
    }
    void openProject(const ProjectPackage& package) override { opener_.openProject(package.url); }
    void closeEditor(const ProjectPackage& package) override {
        const auto wanted = ProjectOpener::canonicalPackagePath(package.url);
        for (OpenEditor* editor : opener_.editors())
            if (ProjectOpener::canonicalPackagePath(editor->packagePath()) == wanted)
                if (auto* window = dynamic_cast<EditorWindow*>(editor)) window->closeQuietly();
    }

private:
    ProjectOpening& opener_;
};

bool isTextInput(QWidget* widget) {
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
           qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget);
}

}  // namespace

EditorWindow::EditorWindow(const std::filesystem::path& package, ProjectOpening& opener, const LaunchSwitches& switches,
                           std::shared_ptr<EditorDesktop> desktop)
    : opener_(opener) {
    EditorEnvironment env = qtEditorEnvironment(std::make_shared<AppEditorSettings>(AppSettings::shared()));
    env.brandKits = std::make_shared<StoreBrandKitSink>(BrandKitStore::shared());
    env.dialogs = std::make_shared<QtEditorDialogs>(this);
    if (desktop) env.desktop = std::move(desktop);
    env.coordinator = std::make_shared<WindowCoordinator>(opener_);
    // Chapters are written by the AI service from this document's recording.
    env.analyses.makeChapters = [](std::shared_ptr<const RecordingAssets> assets) -> std::shared_ptr<ChapterWriter> {
        return std::make_shared<AIChapterWriter>(std::move(assets), AIServiceEnvironment::system());
    };
    auto scheduler = env.scheduler;
    env.makePreview = [scheduler](std::shared_ptr<const RecordingAssets> assets) -> std::unique_ptr<DocumentPreview> {
        PreviewEngineServices services;
        services.scheduler = scheduler;
        services.sceneQueue = std::make_shared<ThreadSerialQueue>();
        services.performanceMode = AppSettings::shared().previewPerformanceMode();
        services.powerSaving = [] { return AppSettings::shared().powerSaving(); };
        services.player = std::make_shared<SoundPlayer>(scheduler, assets);
        return std::make_unique<PreviewEngine>(std::move(assets), services);
    };
    document_ = EditorDocument::open(ProjectPackage(package), env);  // throws
    preview_ = dynamic_cast<PreviewEngine*>(&document_->preview());

    setWindowTitle(qs(document_->project().name));
    setMinimumSize(1100, 700);
    resize(1440, 900);
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::background);
    setPalette(pal);

    auto* central = new QWidget(this);
    central->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    TopBarActions actions;
    actions.showInFiles = [this] { document_->environment().desktop->showInFiles(document_->package().url); };
    actions.moveToTrash = [this] { moveProjectToTrash(); };
    actions.flagsChanged = [this] { showSheets(); };
    topBar_ = new EditorTopBar(*document_, actions, central);
    column->addWidget(topBar_);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    inspector_ = new InspectorView(document_, central,
                                   {&BrandKitStore::shared(), &UserDefaults::standard(), [this] { runAIMagic(); }});
    middle->addWidget(inspector_);
    auto* vertical = new QWidget(central);
    vertical->setFixedWidth(1);
    vertical->setStyleSheet(QString("background: %1;").arg(Theme::hairline.name(QColor::HexArgb)));
    middle->addWidget(vertical);
    stage_ = new PreviewStage(*document_, *preview_, central);
    stage_->onFlagsChanged = [this] { showSheets(); };
    middle->addWidget(stage_, 1);
    column->addLayout(middle, 1);
    auto* horizontal = new QWidget(central);
    horizontal->setFixedHeight(1);
    horizontal->setStyleSheet(QString("background: %1;").arg(Theme::hairline.name(QColor::HexArgb)));
    column->addWidget(horizontal);
    toolbar_ = new TimelineToolbar(*document_, *preview_, central);
    toolbar_->onFlagsChanged = [this] { showSheets(); };
    toolbar_->onAIMagic = [this] { runAIMagic(); };
    column->addWidget(toolbar_);
    timeline_ = new TimelineWidget(document_,
                                   std::make_shared<TimelineTransportCalls>(
                                       [this] { return preview_->currentTime(); },
                                       [this] { return preview_->isPlaying(); }, [this](double t) { preview_->seek(t); }),
                                   central);
    column->addWidget(timeline_);
    fitTimelineHeight();
    toolbar_->onTimelineZoom = [this](double level, bool fit) {
        if (fit) {
            timeline_->zoomToFit();
        } else {
            timeline_->zoomToLevel(level);
        }
    };
    setCentralWidget(central);
    banner_ = new NoticeBanner(*document_, central);

    buildMenus();
    std::weak_ptr<bool> alive = alive_;
    document_->observe([this, alive](EditorDocument::Field field) {
        if (!alive.lock()) return;
        if (field == EditorDocument::Field::notice) {
            banner_->refresh();
            return;
        }
        documentChanged();
    });
    preview_->observe([this, alive](PreviewEngine::Change change) {
        if (alive.lock()) previewChanged(static_cast<int>(change));
    });
    qApp->installEventFilter(this);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(std::min(1440, area.width()), std::min(900, area.height()));
        move(area.center() - rect().center());
    }
    documentChanged();
    banner_->refresh();
    applyLaunchSwitches(switches);
}

EditorWindow::~EditorWindow() {
    *alive_ = false;
    qApp->removeEventFilter(this);
}

std::filesystem::path EditorWindow::packagePath() const { return document_->package().url; }

void EditorWindow::present(bool behind) {
    if (behind) {
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
        lower();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        return;
    }
    show();
    raise();
    activateWindow();
}

void EditorWindow::setNotice(const std::string& text) { document_->setNotice(text); }

bool EditorWindow::isActiveWindow() const { return QWidget::isActiveWindow(); }

void EditorWindow::buildMenus() {
    mainMenu_ = new MainMenu(menuBar(), [this] { return cleanedUp_ ? nullptr : this; });
    undoAction_ = mainMenu_->action(MenuCommand::undoEdit);
    redoAction_ = mainMenu_->action(MenuCommand::redoEdit);
}

EditorMenuFacts EditorWindow::menuFacts() const {
    const EditorDocument& d = *document_;
    EditorMenuFacts facts;
    facts.hasTranscript = d.project().transcript.has_value();
    facts.hasRetakeBackup = RetakeSplicer::hasBackup(d.package());
    facts.hasClickedElements = !d.elements().empty();
    facts.hasCursorEvents = !d.assets().cursorLog().isEmpty();
    facts.allClipsDirect = std::all_of(d.project().clips.begin(), d.project().clips.end(),
                                       [](const Clip& clip) { return clip.directCursor; });
    UndoHistory& undo = document_->undoManager();
    facts.canUndo = undo.canUndo();
    facts.canRedo = undo.canRedo();
    facts.undoName = undo.undoActionName();
    facts.redoName = undo.redoActionName();
    return facts;
}

void EditorWindow::runMenuCommand(MenuCommand command) {
    EditorDocument& d = *document_;
    switch (command) {
    case MenuCommand::saveProject: d.keep(); break;
    case MenuCommand::saveProjectAs: saveProjectAs(d); break;
    case MenuCommand::moveProjectToTrash: moveProjectToTrash(); return;
    case MenuCommand::undoEdit: d.undo(); break;
    case MenuCommand::redoEdit: d.redo(); break;
    case MenuCommand::copyFrame: copyFrameToClipboard(d); break;
    case MenuCommand::deleteSelection: d.deleteSelection(); break;
    case MenuCommand::showCommandMenu: d.showCommandMenu = !d.showCommandMenu; break;
    case MenuCommand::showShortcuts: d.showShortcuts = !d.showShortcuts; break;
    case MenuCommand::exportVideo: d.showExport = true; break;
    case MenuCommand::exportClipboard: d.exportToClipboardRequested = true; break;
    case MenuCommand::extractRaw: extractTracks(d); break;
    case MenuCommand::exportTranscript: exportTranscript(d); break;
    case MenuCommand::cutAtPlayhead: d.splitAtPlayhead(); break;
    case MenuCommand::togglePlay: runKeyCommand(EditorKeyCommand::togglePlay); break;
    case MenuCommand::showTighten: d.showTighten = true; break;
    case MenuCommand::showRedact: d.showRedact = true; break;
    case MenuCommand::showRetake: d.showRetake = true; break;
    case MenuCommand::undoRetake: d.undoLastRetake(); break;
    case MenuCommand::frameZooms: d.frameZoomsToClickedControls(); break;
    case MenuCommand::numberClicks: d.numberEveryClick(); break;
    case MenuCommand::toggleDirectCursor: d.setDirectCursorPaths(!menuFacts().allClipsDirect); break;
    case MenuCommand::exportGuide: d.showGuide = true; break;
    case MenuCommand::writeChapters:
        d.setSelection(Selection::none());
        d.setInspectorTab(InspectorTab::publish);
        d.writeChaptersWithAI();
        break;
    default: return;
    }
    showSheets();
}

void EditorWindow::documentChanged() {
    topBar_->refresh();
    stage_->refresh();
    toolbar_->refresh();
    fitTimelineHeight();
    timeline_->update();
    mainMenu_->validate();
    showSheets();
}

void EditorWindow::previewChanged(int change) {
    switch (static_cast<PreviewEngine::Change>(change)) {
    case PreviewEngine::Change::currentTime:
    case PreviewEngine::Change::isPlaying:
        toolbar_->refreshTransport();
        timeline_->updatePlayhead();
        break;
    case PreviewEngine::Change::duration:
        toolbar_->refreshTransport();
        timeline_->update();
        break;
    case PreviewEngine::Change::playbackRate: toolbar_->refresh(); break;
    case PreviewEngine::Change::canvasAspect: stage_->view()->update(); break;
    case PreviewEngine::Change::isReady:
    case PreviewEngine::Change::frame: break;
    }
}

void EditorWindow::fitTimelineHeight() {
    timeline_->setFixedHeight(
        static_cast<int>(PreviewLayout::timelineHeight(static_cast<int>(document_->visibleTracks.size()))));
}

bool EditorWindow::anyOverlayOpen() const {
    return document_->showCommandMenu || document_->showExport || document_->showShortcuts || document_->showCrop ||
           document_->showTranscript;
}

void EditorWindow::showSheets() {
    struct Sheet {
        const char* key;
        bool EditorDocument::*flag;
        const char* title;
        const char* text;
    };
    static const Sheet sheets[] = {
        {"export", &EditorDocument::showExport, "Export",
         "Choose the format and size of the video, then export it to a file."},
        {"clipboard", &EditorDocument::exportToClipboardRequested, "Export to the Clipboard",
         "The finished video is copied to the clipboard, ready to paste."},
        {"shortcuts", &EditorDocument::showShortcuts, "Keyboard Shortcuts",
         "Space plays and pauses. Left and Right step one frame, Shift with them one second. C cuts at the "
         "playhead, Z adds a zoom, 1 to 4 show the optional timeline rows, Ctrl+Z undoes."},
        {"crop", &EditorDocument::showCrop, "Crop", "Drag the edges of the frame to crop the recording."},
        {"transcript", &EditorDocument::showTranscript, "Transcript", "The words spoken in the recording."},
        {"tighten", &EditorDocument::showTighten, "Tighten Pauses",
         "Shortens the stretches where nothing happens on screen."},
        {"redact", &EditorDocument::showRedact, "Hide Secrets on Screen",
         "Finds addresses, keys, tokens and card numbers on screen and covers them."},
        {"retake", &EditorDocument::showRetake, "Retake a Part", "Records a part of the video again."},
        {"guide", &EditorDocument::showGuide, "Step-by-Step Guide",
         "Writes a guide with one screenshot per click."},
        {"palette", &EditorDocument::showCommandMenu, "Command Menu", "Type to find a command."},
    };
    for (const Sheet& sheet : sheets) {
        const bool wanted = (*document_).*(sheet.flag);
        auto it = sheets_.find(sheet.key);
        if (wanted && it == sheets_.end()) {
            QDialog* dialog = makeEditorSheet(sheet.key, *this);
            if (!dialog) dialog = new EditorSheet(sheet.title, sheet.text, this);
            dialog->setObjectName(QString("sheet-") + sheet.key);
            sheets_[sheet.key] = dialog;
            std::weak_ptr<bool> alive = alive_;
            connect(dialog, &QDialog::finished, this, [this, alive, dialog, sheet] {
                if (!alive.lock()) return;
                sheets_.erase(sheet.key);
                (*document_).*(sheet.flag) = false;
                dialog->deleteLater();
            });
            dialog->open();
        } else if (!wanted && it != sheets_.end()) {
            it->second->close();
        }
    }
}

bool EditorWindow::runKeyCommand(EditorKeyCommand command) {
    PreviewEngine& p = *preview_;
    EditorDocument& d = *document_;
    switch (command) {
    case EditorKeyCommand::none: return false;
    case EditorKeyCommand::togglePlay: p.isPlaying() ? p.pause() : p.play(); break;
    case EditorKeyCommand::stepBack:
    case EditorKeyCommand::stepForward:
        if (p.isPlaying()) p.pause();
        p.seek(p.requestedTime() + (command == EditorKeyCommand::stepBack ? -1.0 : 1.0) / 60);
        break;
    case EditorKeyCommand::secondBack: p.seek(p.currentTime() - 1); break;
    case EditorKeyCommand::secondForward: p.seek(p.currentTime() + 1); break;
    case EditorKeyCommand::toEnd: p.seek(p.duration()); break;
    case EditorKeyCommand::toStart: p.seek(0); break;
    case EditorKeyCommand::deleteSelection: d.deleteSelection(); break;
    case EditorKeyCommand::escape:
        if (d.cutMode)
            d.cutMode = false;
        else
            d.selection = Selection::none();
        documentChanged();
        break;
    case EditorKeyCommand::closeOverlays:
        d.showCommandMenu = false;
        d.showShortcuts = false;
        showSheets();
        break;
    case EditorKeyCommand::split: d.splitAtPlayhead(); break;
    case EditorKeyCommand::addZoom: d.addZoom(ZoomStyle::classic); break;
    case EditorKeyCommand::toggleLayouts: d.toggleTrack(ExtraTrack::layouts); break;
    case EditorKeyCommand::toggleKeystrokes: d.toggleTrack(ExtraTrack::keystrokes); break;
    case EditorKeyCommand::toggleCallouts: d.toggleTrack(ExtraTrack::callouts); break;
    case EditorKeyCommand::toggleMasks: d.toggleTrack(ExtraTrack::masks); break;
    case EditorKeyCommand::showCrop:
        d.showCrop = true;
        showSheets();
        break;
    case EditorKeyCommand::timelineZoomIn: timeline_->zoomByFactor(1.4); break;
    case EditorKeyCommand::timelineZoomOut: timeline_->zoomByFactor(1 / 1.4); break;
    case EditorKeyCommand::timelineFit: timeline_->zoomToFit(); break;
    }
    return true;
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control || key->key() == Qt::Key_Alt ||
        key->key() == Qt::Key_Meta) {
        preview_->dirty = true;
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    if (isTextInput(QApplication::focusWidget())) return false;
    // A key travels up through the widgets until one takes it; a command takes it at the
    // first, and a key that is no command passes on everywhere.
    return runKeyCommand(editorKeyCommand(key->key(), key->modifiers(), key->text(), anyOverlayOpen()));
}

void EditorWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (banner_) banner_->place();
}

void EditorWindow::closeQuietly() {
    quiet_ = true;
    close();
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    if (!quiet_) {
        if (document_->project().isKept) {
            document_->save();
        } else {
            QMessageBox box(this);
            box.setWindowTitle("Keep Recording?");
            box.setText("Do you want to keep this recording?");
            box.setInformativeText("If you don't keep it, the project moves to the Trash.");
            auto* keep = box.addButton("Keep", QMessageBox::AcceptRole);
            auto* trash = box.addButton("Move to Trash", QMessageBox::DestructiveRole);
            box.addButton("Cancel", QMessageBox::RejectRole);
            box.setDefaultButton(keep);
            box.exec();
            if (box.clickedButton() == keep) {
                document_->keep();
            } else if (box.clickedButton() == trash) {
                preview_->pause();
                if (!document_->environment().desktop->moveToTrash(document_->package().url)) {
                    // Not done: say so and keep the window, so nothing looks gone that is not.
                    QMessageBox::warning(this, "Move to Trash",
                                         "The project couldn't be moved to the Trash. It is still at " +
                                             qs(document_->package().url.string()) + ".");
                    event->ignore();
                    return;
                }
            } else {
                event->ignore();
                return;
            }
        }
    }
    cleanUp();
    event->accept();
}

void EditorWindow::cleanUp() {
    if (cleanedUp_) return;
    cleanedUp_ = true;
    // A plan that arrives after the window closed is dropped with its command.
    aiMagic_.reset();
    aiDocument_.reset();
    preview_->pause();
    qApp->removeEventFilter(this);
    // Leaves the list last: the opener may dispose of this window.
    QTimer::singleShot(0, qApp, [opener = &opener_, self = static_cast<OpenEditor*>(this)] { opener->editorClosed(self); });
}

void EditorWindow::moveProjectToTrash() {
    QMessageBox box(this);
    box.setWindowTitle("Move to Trash");
    box.setText("Move this project to the Trash?");
    auto* trash = box.addButton("Move to Trash", QMessageBox::DestructiveRole);
    box.addButton("Cancel", QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() != trash) return;
    preview_->pause();
    if (!document_->environment().desktop->moveToTrash(document_->package().url)) {
        QMessageBox::warning(this, "Move to Trash",
                             "The project couldn't be moved to the Trash. It is still at " +
                                 qs(document_->package().url.string()) + ".");
        return;
    }
    document_->edit("Delete", std::nullopt, [](Project& p) { p.isKept = true; });
    closeQuietly();
}

void EditorWindow::runAIMagic() {
    if (cleanedUp_) return;
    if (!aiMagic_) {
        aiDocument_ = std::make_unique<DocumentAIMagic>(*document_);
        auto consent = [this](const AIMagicCommand::ConsentQuestion& question) {
            QtEditorDialogs dialogs(this);
            return dialogs.ask(question.message, question.informative, {question.confirm, question.cancel}) == 0;
        };
        aiMagic_ = std::make_unique<AIMagicCommand>(*aiDocument_, AppSettings::shared().defaults(), consent);
    }
    aiMagic_->runAIMagic();
}

void EditorWindow::openSheet(const std::string& name) {
    EditorDocument& d = *document_;
    if (name == "tighten") d.showTighten = true;
    else if (name == "redact") d.showRedact = true;
    else if (name == "retake") d.showRetake = true;
    else if (name == "guide") d.showGuide = true;
    else if (name == "export") d.showExport = true;
    else if (name == "crop") d.showCrop = true;
    else if (name == "transcript") d.showTranscript = true;
    else return;
    showSheets();
}

void EditorWindow::applyLaunchSwitches(const LaunchSwitches& switches) {
    EditorDocument& d = *document_;
    if (switches.seedFeatures()) {
        const auto clicks = d.assets().cursorLog().clicks;
        const auto elements = d.elements();
        d.edit("Seed", std::nullopt, [&](Project& p) {
            p.addStepBadges(clicks, elements);
            p.chapters = {Chapter{Uuid::random(), 0.0, "Open the project"},
                          Chapter{Uuid::random(), 3.5, "Check the roadmap"},
                          Chapter{Uuid::random(), 7.8, "Write a note"}, Chapter{Uuid::random(), 11.0, "Share it"}};
            p.publishing.title = "Plan the week on the roadmap board";
            p.publishing.summary = "Open the roadmap, write a note for the team, and share it.";
            p.brand.lowerThirdEnabled = true;
            p.brand.lowerThirdName = "Robin Vale";
            p.brand.lowerThirdTitle = "Product designer";
            MaskSegment mask;
            mask.start = 1.0;
            mask.end = 6.0;
            mask.kind = MaskKind::solid;
            mask.rect = Rect2{0.35, 0.35, 0.3, 0.15};
            mask.cornerRadius = 0.15;
            mask.opacity = 1.0;
            mask.blurRadius = 0.02;
            mask.isEnabled = true;
            mask.isAutoRedaction = true;
            mask.regions = {MaskRegion({MaskKeyframe{1.0, Rect2{0.3, 0.62, 0.3, 0.04}},
                                        MaskKeyframe{6.0, Rect2{0.3, 0.5, 0.3, 0.04}}},
                                       std::string("API key"))};
            p.masks = {mask};
        });
        d.visibleTracks.insert(ExtraTrack::callouts);
        d.visibleTracks.insert(ExtraTrack::masks);
    }
    if (auto style = switches.selectZoom(); style && !d.project().zooms.empty()) {
        const Uuid id = d.project().zooms.front().id;
        const bool lens = *style == "lens";
        d.edit("Select Zoom", std::nullopt, [&](Project& p) {
            p.updateZoom(id, [&](ZoomSegment& z) {
                z.mode = ZoomSegment::Mode::manual;
                z.style = lens ? ZoomStyle::lens : ZoomStyle::classic;
                z.focus = Point2{0.62, 0.6};
            });
        });
        d.setSelection(Selection::zoom(id));
    }
    if (auto tab = switches.tab()) {
        if (auto parsed = fromString<InspectorTab>(*tab)) d.inspectorTab = *parsed;
    }
    if (switches.selectCallout() && !d.project().callouts.empty())
        d.selection = Selection::callout(d.project().callouts.front().id);
    std::weak_ptr<bool> alive = alive_;
    if (auto seek = switches.seek()) {
        QTimer::singleShot(1000, this, [this, alive, t = *seek] {
            if (alive.lock()) preview_->seek(t);
        });
    }
    if (auto sheet = switches.sheet()) {
        QTimer::singleShot(600, this, [this, alive, name = *sheet] {
            if (alive.lock()) openSheet(name);
        });
    }
    documentChanged();
}

}  // namespace qm
