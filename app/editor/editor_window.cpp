#include "app/editor/editor_window.hpp"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <string_view>

#include "app/editor/ai_chapter_writer.hpp"
#include "app/editor/app_editor_settings.hpp"
#include "app/editor/document_ai_magic.hpp"
#include "app/editor/editor_dialogs.hpp"
#include "app/editor/editor_top_bar.hpp"
#include "app/editor/notice_banner.hpp"
#include "app/editor/preview_sound.hpp"
#include "app/editor/preview_stage.hpp"
#include "app/editor/timeline_toolbar.hpp"
#include "app/editor/window_cascade.hpp"
#include "app/inspector/inspector_view.hpp"
#include "app/look/alerts.hpp"
#include "app/look/theme.hpp"
#include "app/sheets/editor_sheets.hpp"
#include "app/timeline/timeline_widget.hpp"
#include "core/settings/app_settings.hpp"
#include "core/settings/brand_kit_store.hpp"
#include "core/settings/settings_paths.hpp"
#include "core/settings/user_defaults.hpp"
#include "editor/editor_document.hpp"
#include "editor/file_commands.hpp"
#include "editor/preview_engine.hpp"
#include "editor/preview_layout.hpp"
#include "editor/qt_editor_services.hpp"
#include "export/retake_splicer.hpp"
#include "render/render_error.hpp"
#include "export/retake_splicer.hpp"

namespace qm {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The project lifecycle as the document asks for it.
class WindowCoordinator : public EditorCoordinator {
public:
    WindowCoordinator(ProjectOpening& opener, std::function<bool(const ProjectPackage&)> undoRetake)
        : opener_(opener), undoRetake_(std::move(undoRetake)) {}
    void undoRetake(const ProjectPackage& package) override {
        if (undoRetake_ && undoRetake_(package)) return;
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
    std::function<bool(const ProjectPackage&)> undoRetake_;
};

// The user defaults key of the last editor window's size and place.
constexpr const char* frameKey = "editorWindowFrame";
// The window's usual smallest size, and the title bar assumed before its frame is known.
const QSize designMinimum(1100, 700);
constexpr int assumedTitleBar = 40;

bool isTextInput(QWidget* widget) {
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
           qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget);
}

// The modifiers held once a modifier key's press or release has taken effect: some systems
// report the state from before the event.
Qt::KeyboardModifiers modifiersAfter(const QKeyEvent& key) {
    Qt::KeyboardModifier flag = Qt::NoModifier;
    switch (key.key()) {
    case Qt::Key_Shift: flag = Qt::ShiftModifier; break;
    case Qt::Key_Control: flag = Qt::ControlModifier; break;
    case Qt::Key_Alt: flag = Qt::AltModifier; break;
    case Qt::Key_Meta: flag = Qt::MetaModifier; break;
    default: break;
    }
    Qt::KeyboardModifiers held = key.modifiers();
    held.setFlag(flag, key.type() == QEvent::KeyPress);
    return held;
}

// How much the window manager's frame adds around a window on each side (none before it is framed).
QMargins frameMarginsOf(const QWidget& window) {
    const QRect outer = window.frameGeometry(), inner = window.geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

}  // namespace

EditorWindow::EditorWindow(const std::filesystem::path& package, ProjectOpening& opener, const EditorStartView& start,
                           std::shared_ptr<EditorDesktop> desktop, EditorWindowHooks hooks)
    : opener_(opener), hooks_(std::move(hooks)) {
    const EditorWindowServices& services = hooks_.services;
    if (!services.settings || !services.presets || !services.brandKits || !services.aiEnvironment)
        throw std::logic_error("An editor window needs the program's settings, stores and AI service.");
    AppSettings& settings = *services.settings;
    EditorEnvironment env =
        qtEditorEnvironment(std::make_shared<AppEditorSettings>(settings, services.presets, services.brandKits));
    env.brandKits = std::make_shared<StoreBrandKitSink>(*services.brandKits);
    env.dialogs = std::make_shared<QtEditorDialogs>(this);
    if (desktop) env.desktop = std::move(desktop);
    env.coordinator = std::make_shared<WindowCoordinator>(opener_, hooks_.undoRetake);
    // Chapters are written by the AI service from this document's recording.
    const UserDefaults* defaults = &settings.defaults();
    env.analyses.makeChapters = [defaults, ai = services.aiEnvironment](
                                    std::shared_ptr<const RecordingAssets> assets) -> std::shared_ptr<ChapterWriter> {
        return std::make_shared<AIChapterWriter>(std::move(assets), ai({}), [defaults] {
            return aiServiceBaseURL(aiServiceURLSetting(*defaults));
        });
    };
    auto scheduler = env.scheduler;
    AppSettings* stored = &settings;
    env.makePreview = [scheduler, stored](std::shared_ptr<const RecordingAssets> assets) -> std::unique_ptr<DocumentPreview> {
        PreviewEngineServices preview;
        preview.scheduler = scheduler;
        preview.sceneQueue = std::make_shared<ThreadSerialQueue>();
        preview.maskQueue = std::make_shared<ThreadSerialQueue>();
        preview.frameQueue = std::make_shared<ThreadSerialQueue>();
        preview.performanceMode = stored->previewPerformanceMode();
        preview.powerSaving = [stored] { return stored->powerSaving(); };
        preview.player = std::make_shared<SoundPlayer>(scheduler, assets);
        return std::make_unique<PreviewEngine>(std::move(assets), preview);
    };
    document_ = EditorDocument::open(ProjectPackage(package), env);  // throws
    preview_ = dynamic_cast<PreviewEngine*>(&document_->preview());
    if (!preview_) throw std::logic_error("An editor window's document must have the live preview.");

    setWindowTitle(qs(document_->project().name));
    setMinimumSize(designMinimum);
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
    actions.showInFiles = [this] { showInFilesOrSay(*document_, document_->package().url); };
    actions.moveToTrash = [this] { moveProjectToTrash(); };
    actions.settings = &settings;
    actions.presets = services.presets;
    topBar_ = new EditorTopBar(*document_, actions, central);
    column->addWidget(topBar_);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    inspector_ = new InspectorView(document_, central,
                                   {services.brandKits, &settings.defaults(), [this] { runAIMagic(); },
                                    [defaults] { return aiServiceIsSetUp(*defaults); }});
    middle->addWidget(inspector_);
    auto* vertical = new QWidget(central);
    vertical->setFixedWidth(1);
    vertical->setStyleSheet(QString("background: %1;").arg(Theme::hairline.name(QColor::HexArgb)));
    middle->addWidget(vertical);
    stage_ = new PreviewStage(*document_, *preview_, settings, central);
    middle->addWidget(stage_, 1);
    column->addLayout(middle, 1);
    auto* horizontal = new QWidget(central);
    horizontal->setFixedHeight(1);
    horizontal->setStyleSheet(QString("background: %1;").arg(Theme::hairline.name(QColor::HexArgb)));
    column->addWidget(horizontal);
    toolbar_ = new TimelineToolbar(*document_, *preview_, [defaults] { return aiServiceIsSetUp(*defaults); }, central);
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

    // Where the last editor window was, or 1440 × 900 in the middle of the screen.
    const auto frame = settings.defaults().text(frameKey);
    if (!frame || !restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*frame)))) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            resize(std::min(1440, area.width()), std::min(900, area.height()));
            move(area.center() - rect().center());
        }
    }
    // The window is kept whole on the screen's free area (again once its frame is known, when it
    // shows), and one that would open exactly over another editor steps aside from it, made
    // smaller where it fills the screen. The windows' own areas are compared and placed: a
    // window not yet shown knows no frame; the frame of an open editor tells how much the
    // window manager adds around this one.
    std::vector<QPoint> open;
    QMargins frameMargins;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == this || !other->isVisible() || !dynamic_cast<EditorWindow*>(other)) continue;
        open.push_back(other->geometry().topLeft());
        frameMargins = frameMarginsOf(*other);
    }
    const QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        // A screen smaller than the window's usual minimum (720 pixels high, say) lowers it:
        // the window never opens taller than its screen. Before the window shows its frame is
        // not known; an open editor's frame, or a title bar's worth, stands in.
        const QMargins assumed = frameMargins.isNull() ? QMargins(0, assumedTitleBar, 0, 0) : frameMargins;
        setMinimumSize(minimumOnScreen(designMinimum, assumed, screen->availableGeometry()));
        const QRect fitted = fittedOnScreen(geometry(), frameMargins, screen->availableGeometry(), minimumSize());
        const QRect place = cascadedGeometry(fitted, open, screen->availableGeometry() - frameMargins, minimumSize());
        if (place != geometry()) setGeometry(place);
    }
    documentChanged();
    banner_->refresh();
    applyStartView(start);
}

EditorWindow::~EditorWindow() {
    *alive_ = false;
    preview_->stopDrawing();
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
    if (!hooks_.addMainMenu) return;
    mainMenu_ = hooks_.addMainMenu(menuBar(), [this] { return cleanedUp_ ? nullptr : this; });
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
    const UndoHistory& undo = document_->undoManager();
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
    case MenuCommand::showCommandMenu: d.setFlag(EditorDocument::Flag::showCommandMenu, !d.showCommandMenu()); break;
    case MenuCommand::showShortcuts: d.setFlag(EditorDocument::Flag::showShortcuts, !d.showShortcuts()); break;
    case MenuCommand::exportVideo: d.setFlag(EditorDocument::Flag::showExport, true); break;
    case MenuCommand::exportClipboard: d.setFlag(EditorDocument::Flag::exportToClipboardRequested, true); break;
    case MenuCommand::extractRaw: extractTracks(d); break;
    case MenuCommand::exportTranscript: exportTranscript(d); break;
    case MenuCommand::cutAtPlayhead: d.splitAtPlayhead(); break;
    case MenuCommand::togglePlay: runKeyCommand(EditorKeyCommand::togglePlay); break;
    case MenuCommand::showTighten: d.setFlag(EditorDocument::Flag::showTighten, true); break;
    case MenuCommand::showRedact: d.setFlag(EditorDocument::Flag::showRedact, true); break;
    case MenuCommand::showRetake: d.setFlag(EditorDocument::Flag::showRetake, true); break;
    case MenuCommand::undoRetake: d.undoLastRetake(); break;
    case MenuCommand::frameZooms: d.frameZoomsToClickedControls(); break;
    case MenuCommand::numberClicks: d.numberEveryClick(); break;
    case MenuCommand::toggleDirectCursor: d.setDirectCursorPaths(!menuFacts().allClipsDirect); break;
    case MenuCommand::exportGuide: d.setFlag(EditorDocument::Flag::showGuide, true); break;
    case MenuCommand::writeChapters:
        d.setSelection(Selection::none());
        d.setInspectorTab(InspectorTab::publish);
        d.writeChaptersWithAI();
        break;
    default: return;
    }
}

void EditorWindow::documentChanged() {
    topBar_->refresh();
    stage_->refresh();
    toolbar_->refresh();
    fitTimelineHeight();
    timeline_->update();
    if (mainMenu_) mainMenu_->validate();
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
    case PreviewEngine::Change::frame: stage_->view()->update(); break;
    case PreviewEngine::Change::isReady: break;
    case PreviewEngine::Change::gpuOutOfMemory: document_->setNotice(gpuOutOfMemoryInPreview); break;
    case PreviewEngine::Change::noPersonFound:
        document_->setCameraShowsNobody();
        document_->setNotice("No person found in the camera; showing the whole picture");
        break;
    }
}

void EditorWindow::fitTimelineHeight() {
    timeline_->setFixedHeight(
        static_cast<int>(PreviewLayout::timelineHeight(static_cast<int>(timeline_->controller().rows().size()))));
}

bool EditorWindow::anyOverlayOpen() const {
    return document_->showCommandMenu() || document_->showExport() || document_->showShortcuts() || document_->showCrop() ||
           document_->showTranscript();
}

void EditorWindow::showSheets() {
    for (const EditorSheetEntry& sheet : editorSheets) {
        const bool wanted = document_->flag(sheet.flag);
        auto it = sheets_.find(sheet.kind);
        if (wanted && it == sheets_.end()) {
            QDialog* dialog = makeEditorSheet(sheet.kind, sheetHost());
            dialog->setObjectName(QString("sheet-") + sheet.key);
            // Quit stays in reach over a sheet: the window's menu cannot be opened under it.
            for (QAction* action : menuBar()->findChildren<QAction*>())
                if (action->menuRole() == QAction::QuitRole) dialog->addAction(action);
            sheets_[sheet.kind] = dialog;
            std::weak_ptr<bool> alive = alive_;
            connect(dialog, &QDialog::finished, this, [this, alive, dialog, sheet] {
                if (!alive.lock()) return;
                if (sheet.kind != SheetKind::palette) sheetTop_ = dialog->frameGeometry().top();
                sheets_.erase(sheet.kind);
                document_->setFlag(sheet.flag, false);
                dialog->deleteLater();
                // A notice raised while the sheet covered the window starts its time now.
                QTimer::singleShot(0, this, [this, alive] {
                    if (alive.lock()) banner_->refresh();
                });
            });
            if (sheet.kind != SheetKind::palette) hangSheet(dialog);
            dialog->open();
        } else if (!wanted && it != sheets_.end()) {
            it->second->close();
        }
    }
}

void EditorWindow::hangSheet(QWidget* sheet) const {
    // Every sheet hangs from under the menu bar, centred across the window: one opened from
    // another (the guide from the export) comes up where the first one was, and a sheet that
    // grows grows downwards, its title and buttons staying put.
    sheet->ensurePolished();
    if (QLayout* layout = sheet->layout()) layout->activate();
    const QRect window = geometry();
    const QSize size = sheet->size().expandedTo(sheet->minimumSize());
    int x = window.center().x() - size.width() / 2;
    // Where the sheets of this window hang: where the first one came up.
    int y = sheetTop_.value_or(window.top() + menuBar()->height() + 8);
    if (const QScreen* here = screen()) {
        const QRect area = here->availableGeometry();
        x = std::clamp(x, area.left(), std::max(area.left(), area.right() - size.width()));
        y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - size.height() - 32));
    }
    // The place of the frame's corner, title bar and all, whether or not the window manager
    // has framed the sheet yet.
    sheet->winId();
    sheet->move(x, y);  // also tells the dialog not to centre itself
    if (QWindow* handle = sheet->windowHandle()) handle->setFramePosition(QPoint(x, y));
    // A window made before may still be placed by its inside: once framed it is set right.
    QPointer<QWidget> shown(sheet);
    QTimer::singleShot(100, sheet, [shown, x, y] {
        if (shown && shown->isVisible() && shown->frameGeometry().topLeft() != QPoint(x, y)) shown->move(x, y);
    });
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
        if (d.cutMode())
            d.setFlag(EditorDocument::Flag::cutMode, false);
        else
            d.setSelection(Selection::none());
        break;
    case EditorKeyCommand::closeOverlays:
        d.setFlag(EditorDocument::Flag::showCommandMenu, false);
        d.setFlag(EditorDocument::Flag::showShortcuts, false);
        break;
    case EditorKeyCommand::split: d.splitAtPlayhead(); break;
    case EditorKeyCommand::addZoom: d.addZoom(ZoomStyle::classic); break;
    case EditorKeyCommand::toggleLayouts: d.toggleTrack(ExtraTrack::layouts); break;
    case EditorKeyCommand::toggleKeystrokes: d.toggleTrack(ExtraTrack::keystrokes); break;
    case EditorKeyCommand::toggleCallouts: d.toggleTrack(ExtraTrack::callouts); break;
    case EditorKeyCommand::toggleMasks: d.toggleTrack(ExtraTrack::masks); break;
    case EditorKeyCommand::showCrop:
        d.setFlag(EditorDocument::Flag::showCrop, true);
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
        preview_->redraw();
        timeline_->modifiersChanged(modifiersAfter(*key));
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    if (isTextInput(QApplication::focusWidget())) {
        // A field writes through to the project as it is typed in, so its undo is the
        // document's: the field's own history would write old text back as a new step.
        if (key->matches(QKeySequence::Undo)) {
            document_->undo();
            return true;
        }
        if (key->matches(QKeySequence::Redo)) {
            document_->redo();
            return true;
        }
        return false;
    }
    // A key travels up through the widgets until one takes it; a command takes it at the
    // first, and a key that is no command passes on everywhere.
    return runKeyCommand(editorKeyCommand(key->key(), key->modifiers(), key->text(), anyOverlayOpen()));
}

void EditorWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A notice set while the window was being made starts its five seconds now.
    if (banner_) banner_->refresh();
    if (!shownOnce_) {
        shownOnce_ = true;
        shownSize_ = size();
        fitOnScreenWhenFramed(0);
    }
}

void EditorWindow::fitOnScreenWhenFramed(int tries) {
    // A size chosen since it showed (by the person, or by whoever opened it) stands.
    if (isMaximized() || isFullScreen() || cleanedUp_ || size() != shownSize_) return;
    const QMargins frame = frameMarginsOf(*this);
    if (frame.isNull()) {  // not framed yet, or a manager that draws no frame
        if (tries < 20) QTimer::singleShot(50, this, [this, tries] { fitOnScreenWhenFramed(tries + 1); });
        return;
    }
    const QScreen* here = screen();
    if (!here) return;
    setMinimumSize(minimumOnScreen(designMinimum, frame, here->availableGeometry()));
    const QRect fitted = fittedOnScreen(geometry(), frame, here->availableGeometry(), minimumSize());
    if (fitted != geometry()) setGeometry(fitted);
}

void EditorWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (banner_) banner_->place();
}

void EditorWindow::closeQuietly() {
    quiet_ = true;
    close();
}

bool EditorWindow::closeWithoutSaving() {
    QMessageBox box(this);
    box.setWindowTitle("Close Without Saving?");
    const std::optional<std::string> notice = document_->notice();
    box.setText(notice ? qs(*notice) : QString("The project couldn't be saved."));
    box.setInformativeText("If you close the window now, the changes since the project was last saved are lost.");
    styleAlert(box, Icon::warning);
    auto* close = box.addButton("Close Without Saving", QMessageBox::DestructiveRole);
    auto* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == close;
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    if (!quiet_) {
        bool saved = true;
        if (document_->project().isKept) {
            // Nothing changed since the project was opened or last saved: nothing to lose.
            saved = document_->save() || !document_->isDirty();
        } else {
            QMessageBox box(this);
            box.setWindowTitle("Keep Recording?");
            box.setText("Do you want to keep this recording?");
            box.setInformativeText("If you don't keep it, the project moves to the Trash.");
            styleAlert(box);
            auto* keep = box.addButton("Keep", QMessageBox::AcceptRole);
            auto* trash = box.addButton("Move to Trash", QMessageBox::DestructiveRole);
            box.addButton("Cancel", QMessageBox::RejectRole);
            box.setDefaultButton(keep);
            box.exec();
            if (box.clickedButton() == keep) {
                saved = document_->keep();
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
        // A project that could not be written (a full disk, a folder gone) is not left behind
        // unasked: the window stays unless the person chooses to lose the changes.
        if (!saved && !closeWithoutSaving()) {
            event->ignore();
            return;
        }
    }
    cleanUp();
    event->accept();
}

void EditorWindow::cleanUp() {
    if (cleanedUp_) return;
    cleanedUp_ = true;
    hooks_.services.settings->defaults().set(frameKey, saveGeometry().toBase64().toStdString());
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
    styleAlert(box, Icon::warning);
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
        aiMagic_ = std::make_unique<AIMagicCommand>(*aiDocument_, hooks_.services.settings->defaults(), consent,
                                                    AIMagicCommand::onWorker(hooks_.services.aiEnvironment));
    }
    aiMagic_->runAIMagic();
}

void EditorWindow::openSheet(const std::string& name) {
    EditorDocument& d = *document_;
    if (name == "tighten") d.setFlag(EditorDocument::Flag::showTighten, true);
    else if (name == "redact") d.setFlag(EditorDocument::Flag::showRedact, true);
    else if (name == "retake") d.setFlag(EditorDocument::Flag::showRetake, true);
    else if (name == "guide") d.setFlag(EditorDocument::Flag::showGuide, true);
    else if (name == "export") d.setFlag(EditorDocument::Flag::showExport, true);
}

SheetHost EditorWindow::sheetHost() {
    SheetHost host;
    host.window = this;
    host.document = document_;
    host.preview = preview_;
    host.runAIMagic = [this] { runAIMagic(); };
    host.startRetake = hooks_.startRetake;
    host.settings = hooks_.services.settings;
    host.presets = hooks_.services.presets;
    return host;
}

void EditorWindow::applyStartView(const EditorStartView& start) {
    EditorDocument& d = *document_;
    if (start.seedFeatures) {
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
        d.setTrackVisible(ExtraTrack::callouts, true);
        d.setTrackVisible(ExtraTrack::masks, true);
    }
    if (auto style = start.selectZoom; style && !d.project().zooms.empty()) {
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
    if (auto tab = start.tab) {
        if (auto parsed = fromString<InspectorTab>(*tab)) d.setInspectorTab(*parsed);
    }
    if (start.selectCallout && !d.project().callouts.empty())
        d.setSelection(Selection::callout(d.project().callouts.front().id));
    std::weak_ptr<bool> alive = alive_;
    if (auto seek = start.seek) {
        QTimer::singleShot(1000, this, [this, alive, t = *seek] {
            if (alive.lock()) preview_->seek(t);
        });
    }
    if (auto sheet = start.sheet) {
        QTimer::singleShot(600, this, [this, alive, name = *sheet] {
            if (alive.lock()) openSheet(name);
        });
    }
    documentChanged();
}

}  // namespace qm
