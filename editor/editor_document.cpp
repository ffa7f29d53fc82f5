#include "editor/editor_document.hpp"

#include <QBuffer>
#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/capture/project_finalizer.hpp"
#include "core/package/asset_paths.hpp"
#include "core/package/file_io.hpp"
#include "core/package/staging_folder.hpp"
#include "editor/document_work.hpp"
#include "platform/capture/capture_backend.hpp"

namespace qm {

namespace {

// A preview that has nothing to show: used when the environment makes none.
class NoPreview : public DocumentPreview {
public:
    void setProject(const Project&, const AudioDerivatives&, const std::vector<TimeRange>&,
                    const std::vector<FaceSample>&, bool) override {}
    double currentTime() const override { return 0; }
    std::optional<QImage> snapshot(std::optional<double>, std::optional<int>) override { return std::nullopt; }
};

// The first free name "<stem>.unreadable.json", "<stem>.unreadable 2.json", ... beside a file.
std::filesystem::path asideName(const std::filesystem::path& file) {
    const auto folder = file.parent_path();
    const std::string stem = file.stem().string();
    for (int n = 1;; ++n) {
        const std::string name = stem + ".unreadable" + (n == 1 ? std::string() : " " + std::to_string(n)) + ".json";
        std::error_code ec;
        if (!std::filesystem::exists(folder / name, ec)) return folder / name;
    }
}

std::string packageStem(const std::filesystem::path& url) {
    return withoutTrailingSeparator(url).stem().string();
}

// About the memory a copy of the project holds: its lists and their texts. An undo step keeps
// one such copy.
std::size_t heldBytes(const Project& p) {
    auto list = [](const auto& items) { return items.capacity() * sizeof(items.front()); };
    std::size_t bytes = sizeof(Project) + p.name.capacity() + list(p.clips) + list(p.zooms) + list(p.layouts) +
                        list(p.masks) + list(p.hiddenFlags) + list(p.callouts) + list(p.chapters);
    for (const auto& callout : p.callouts) bytes += callout.text.capacity();
    for (const auto& chapter : p.chapters) bytes += chapter.title.capacity();
    if (p.transcript) {
        bytes += list(p.transcript->words);
        for (const auto& word : p.transcript->words) bytes += word.text.capacity();
    }
    return bytes;
}

}  // namespace

bool CompositionKeeper::handOver(const Project& project, const AudioDerivatives& derivatives, bool deferComposition) {
    Key key{project.clips, project.audio, project.look.cursor.clickSoundVolume, derivatives};
    if (built_ && *built_ == key) return false;
    if (deferComposition) return false;
    built_ = std::move(key);
    return true;
}

// ---- Opening ------------------------------------------------------------------------------

EditorDocument::EditorDocument(ProjectPackage package, EditorEnvironment environment)
    : env_(std::move(environment)),
      package_(std::move(package)),
      undo_(env_.undoByteBudget),
      writer_(package_, env_.makeSaveQueue ? env_.makeSaveQueue() : nullptr) {}

EditorDocument::~EditorDocument() {
    *alive_ = false;
    *closing_ = true;
    if (activityCancel_) *activityCancel_ = true;
    if (autosaveWork_ && env_.scheduler) env_.scheduler->cancel(*autosaveWork_);
}

std::shared_ptr<EditorDocument> EditorDocument::open(ProjectPackage package, EditorEnvironment environment) {
    if (!environment.scheduler) throw std::invalid_argument("An editor document needs a scheduler.");
    if (!environment.settings) environment.settings = std::make_shared<MemoryEditorSettings>();
    std::shared_ptr<EditorDocument> doc(new EditorDocument(std::move(package), std::move(environment)));
    doc->assets_ = std::make_shared<const RecordingAssets>(doc->package_);  // throws: no document
    if (!doc->env_.analyses.chapters && doc->env_.analyses.makeChapters)
        doc->env_.analyses.chapters = doc->env_.analyses.makeChapters(doc->assets_);
    doc->elements_ = doc->package_.loadElements();
    doc->openProject();
    if (!doc->notice_ && doc->env_.settings->createZooms() && doc->assets_->cursorLog().clicks.empty() &&
        sessionCaptureBackend() == CaptureBackend::portal) {
        doc->notice_ =
            "No zooms were made from clicks: on Wayland the desktop does not let Quillmere see clicks, so this "
            "recording has none. Add zooms on the timeline instead.";
    }
    doc->preview_ = doc->env_.makePreview ? doc->env_.makePreview(doc->assets_) : nullptr;
    if (!doc->preview_) doc->preview_ = std::make_unique<NoPreview>();
    // A recording the preview cannot show is said at once, not left as a black picture.
    if (!doc->notice_) doc->notice_ = doc->preview_->recordingProblem();
    doc->typingSuggestions_ = TypingDetector::detect(doc->assets_->keyEvents());
    const Project& p = doc->project_;
    if (!p.layouts.empty()) doc->visibleTracks_.insert(ExtraTrack::layouts);
    if (!p.masks.empty()) doc->visibleTracks_.insert(ExtraTrack::masks);
    if (!p.callouts.empty()) doc->visibleTracks_.insert(ExtraTrack::callouts);
    if (p.keystrokes.showTimeline) doc->visibleTracks_.insert(ExtraTrack::keystrokes);
    doc->handOverToPreview(false);
    doc->startOpeningTask();
    return doc;
}

void EditorDocument::openProject() {
    const auto file = package_.projectURL();
    // Temporaries of saves and caches that were killed halfway (the project, the thumbnail,
    // the recording's small files, the derived media); a writer still at work keeps its own.
    for (const auto& folder : {package_.url, package_.recordingURL(), package_.derivedURL()})
        StagingFolder::removeAbandonedIn(folder);
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec) || std::filesystem::is_symlink(file, ec);
    if (exists) {
        try {
            ProjectLoadNotes notes;
            project_ = package_.loadProject(notes);
            if (notes.keptOriginal)
                notice_ =
                    "Some settings of this project couldn't be read and were reset. The file as it was is kept as " +
                    notes.keptOriginal->filename().string() + ".";
            return;
        } catch (const std::exception&) {
            // Unreadable: keep it out of harm's way before anything can be written over it.
            const auto aside = asideName(file);
            std::filesystem::rename(file, aside, ec);
            if (ec) {
                writeBlocked_ = true;
                notice_ =
                    "This project's project.json couldn't be read, so the project was made again from the recording. "
                    "Changes won't be saved until the file is moved away.";
            } else {
                notice_ =
                    "This project's project.json couldn't be read, so the project was made again from the recording. "
                    "The old file is kept as " +
                    aside.filename().string() + ".";
            }
        }
    }
    const auto& settings = *env_.settings;
    project_ = makeFirstProject(package_, assets_->manifest(), assets_->cursorLog(), package_.loadElements(),
                                packageStem(package_.url), settings.lookForNewRecording(), settings.createZooms(),
                                settings.defaultBrand());
}

// ---- Publishing and background work --------------------------------------------------------

void EditorDocument::publish(Field field) {
    // By index and through a copy: an observer may add observers (a view built in answer).
    for (std::size_t i = 0; i < observers_.size(); ++i) {
        const Observer observer = observers_[i];
        observer(field);
    }
}

void EditorDocument::setTrackVisible(ExtraTrack track, bool shown) {
    if (shown)
        visibleTracks_.insert(track);
    else
        visibleTracks_.erase(track);
    publish(Field::visibleTracks);
}

void EditorDocument::undo() { undo_.undo(); }

void EditorDocument::redo() { undo_.redo(); }

void EditorDocument::setNotice(std::optional<std::string> text) {
    notice_ = std::move(text);
    publish(Field::notice);
}

void EditorDocument::setCameraShowsNobody() {
    if (std::exchange(cameraShowsNobody_, true)) return;
    publish(Field::notice);
}

// ---- Edits ----------------------------------------------------------------------------------

void EditorDocument::registerRestoreStep(const Project& snapshot, const std::string& name) {
    std::weak_ptr<EditorDocument> weak = weak_from_this();
    const std::size_t bytes = heldBytes(snapshot);
    undo_.registerStep(name, [weak, snapshot, name] {
        if (auto doc = weak.lock()) doc->restore(snapshot, name);
    }, bytes);
}

void EditorDocument::edit(const std::string& actionName, const std::optional<std::string>& coalesce,
                          const std::function<void(Project&)>& operation, EditKind kind) {
    Project copy = project_;
    operation(copy);
    copy.normalize();
    if (copy == project_) return;
    if (kind == EditKind::mark) {
        project_ = std::move(copy);
        publish(Field::project);
        return;
    }
    const double now = env_.scheduler->now();
    const bool joins =
        coalesce && lastCoalesce_ && lastCoalesce_->key == *coalesce && now - lastCoalesce_->time < coalesceWindow;
    if (!joins) registerRestoreStep(project_, actionName);
    if (coalesce)
        lastCoalesce_ = Coalesce{*coalesce, now};
    else
        lastCoalesce_.reset();
    commit(copy);
}

void EditorDocument::commit(const Project& p) {
    std::optional<Project> previous = std::move(project_);
    project_ = p;
    isDirty_ = true;
    auto gone = [&](const auto& items) {
        return std::none_of(items.begin(), items.end(), [&](const auto& item) { return item.id == selection_.id; });
    };
    bool pruned = false;
    switch (selection_.kind) {
        case Selection::Kind::zoom:
            pruned = gone(p.zooms);
            break;
        case Selection::Kind::clip:
            pruned = gone(p.clips);
            break;
        case Selection::Kind::mask:
            pruned = gone(p.masks);
            break;
        case Selection::Kind::layout:
            pruned = gone(p.layouts);
            break;
        case Selection::Kind::callout:
            pruned = gone(p.callouts);
            break;
        case Selection::Kind::typing:
        case Selection::Kind::none:
            break;
    }
    if (pruned) selection_ = Selection::none();
    publish(Field::project);
    publish(Field::isDirty);
    if (pruned) publish(Field::selection);
    handOverToPreview(interactiveBefore_.has_value());
    scheduleAutosave();
    refreshDerivatives(previous);
}

void EditorDocument::restore(const Project& saved, const std::string& actionName) {
    // The opposite step is in the history before the commit publishes, so every view that
    // answers the new project sees the Undo and Redo it will offer.
    registerRestoreStep(project_, actionName);
    commit(saved);
    // A keyed edit right after an undo or redo starts a step of its own.
    lastCoalesce_.reset();
}

void EditorDocument::beginInteractiveEdit() {
    if (!interactiveBefore_) interactiveBefore_ = project_;
}

void EditorDocument::endInteractiveEdit(const std::string& actionName) {
    if (!interactiveBefore_) return;
    Project snapshot = std::move(*interactiveBefore_);
    interactiveBefore_.reset();
    lastCoalesce_.reset();
    if (!(snapshot == project_)) {
        registerRestoreStep(snapshot, actionName);
        publish(Field::undoSteps);
    }
    handOverToPreview(false);
}

void EditorDocument::cancelInteractiveEdit() {
    if (!interactiveBefore_) return;
    Project snapshot = std::move(*interactiveBefore_);
    interactiveBefore_.reset();
    lastCoalesce_.reset();
    if (!(snapshot == project_))
        commit(snapshot);
    else
        handOverToPreview(false);
}

void EditorDocument::handOverToPreview(bool deferComposition) {
    preview_->setProject(project_, derivatives_, cameraHiddenRanges_, faceTrack_, deferComposition);
}

void EditorDocument::refreshPreview() {
    handOverToPreview(interactiveBefore_.has_value());
}

void EditorDocument::splitAtPlayhead() {
    const double t = preview_->currentTime();
    edit("Cut", std::nullopt, [t](Project& p) { p.splitAtOutput(t); });
}

std::vector<double> EditorDocument::visibleFlags() const {
    std::vector<double> out;
    for (double flag : assets_->flags()) {
        const bool hidden = std::any_of(project_.hiddenFlags.begin(), project_.hiddenFlags.end(),
                                        [&](double h) { return std::fabs(h - flag) < 0.001; });
        if (!hidden) out.push_back(flag);
    }
    return out;
}

// ---- Saving ---------------------------------------------------------------------------------

bool EditorDocument::save() {
    if (!saveWithoutThumbnail()) return false;
    refreshThumbnail();
    return true;
}

bool EditorDocument::saveWithoutThumbnail() {
    if (autosaveWork_) {
        env_.scheduler->cancel(*autosaveWork_);
        autosaveWork_.reset();
    }
    if (writeBlocked_) {
        setNotice("The project couldn't be saved: its unreadable project.json is still in the package.");
        setSaveFailed(true);
        return false;
    }
    try {
        writer_.writeNow(project_);
    } catch (const std::exception& e) {
        setNotice(std::string("The project couldn't be saved. ") + e.what());
        setSaveFailed(true);
        return false;
    }
    setSaveFailed(false);
    env_.settings->saveLastLook(withPackagePaths(project_, package_.url).look);  // new projects lie elsewhere
    return true;
}

void EditorDocument::setSaveFailed(bool failed) {
    if (saveFailed_ == failed) return;
    saveFailed_ = failed;
    publish(Field::isDirty);
}

bool EditorDocument::keep() {
    edit("Keep", std::nullopt, [](Project& p) { p.isKept = true; }, EditKind::mark);
    if (!save()) {  // dirty: the kept project is not on disk yet
        if (!isDirty_) {
            isDirty_ = true;
            publish(Field::isDirty);
        }
        return false;
    }
    isDirty_ = false;
    publish(Field::isDirty);
    return true;
}

void EditorDocument::scheduleAutosave() {
    if (autosaveWork_) env_.scheduler->cancel(*autosaveWork_);
    if (writeBlocked_) {
        autosaveWork_.reset();
        return;
    }
    std::weak_ptr<EditorDocument> weak = weak_from_this();
    Project snapshot = project_;
    autosaveWork_ = env_.scheduler->after(autosaveDelay, [weak, snapshot = std::move(snapshot)]() mutable {
        auto doc = weak.lock();
        if (!doc) return;
        doc->autosaveWork_.reset();
        std::weak_ptr<EditorDocument> back = doc;
        auto scheduler = doc->env_.scheduler;
        doc->writer_.writeLater(std::move(snapshot), [back, scheduler](std::optional<std::string> error) {
            scheduler->post([back, error] {
                auto d = back.lock();
                if (!d) return;
                if (error) d->setNotice("The project couldn't be saved. " + *error);
                d->setSaveFailed(error.has_value());
            });
        });
    });
}

void EditorDocument::refreshThumbnail() {
    const double t = std::min(0.5 * project_.outputDuration(), 1.0);
    // The frame is read, drawn, encoded and written on a worker: a save costs the main thread
    // the project's own file and no more. Of two saves close together, the later one's picture
    // stays, whichever is drawn first.
    auto draw = preview_->snapshotLater(t, 640);
    const std::uint64_t number = ++thumbnailsAsked_;
    background<bool>(
        [draw = std::move(draw), target = package_.thumbnailURL(), number, order = thumbnailOrder_] {
            const auto image = draw();
            if (!image || image->isNull()) return false;
            QByteArray data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            if (!image->save(&buffer, "JPEG", 80) || data.isEmpty()) return false;
            std::lock_guard lock(order->mutex);
            if (number < order->newestWritten) return false;
            try {
                writeFileAtomically(target, std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
                order->newestWritten = number;
            } catch (const std::exception&) {
                // The thumbnail is a convenience for file managers; nothing depends on it.
            }
            return true;
        },
        {}, {});
}

// ---- Paths of the recording -----------------------------------------------------------------

std::optional<std::filesystem::path> EditorDocument::microphoneURL() const {
    return assets_->urlForAudio(assets_->manifest().tracks.mic);
}
std::optional<std::filesystem::path> EditorDocument::systemAudioURL() const {
    return assets_->urlForAudio(assets_->manifest().tracks.system);
}
std::optional<std::filesystem::path> EditorDocument::screenURL() const {
    return assets_->urlForVideo(assets_->manifest().tracks.screen);
}

}  // namespace qm
