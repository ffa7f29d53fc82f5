#pragma once
// The state of one open project: the current Project value with its undo history, the
// timeline selection, the inspector tab, the sheet flags, the derived media and the status
// of long work. Every change of the project goes through edit(): the operation runs on a
// copy, the copy is normalized and compared with the current value, and only a real change
// registers one undo step and is committed. A commit publishes the project, hands it to the
// preview, re-arms the autosave and refreshes the derived media.
//
// A document lives on the main thread of its EditorScheduler. Long work runs on the
// background workers and comes back with a queued call; a result that arrives for a closed
// document, or for a run that a newer one replaced, is dropped.
#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/editing/typing_detector.hpp"
#include "core/export/audio_derivatives.hpp"
#include "core/model/project.hpp"
#include "core/package/project_package.hpp"
#include "editor/editor_services.hpp"
#include "editor/editor_types.hpp"
#include "editor/media_analyses.hpp"
#include "editor/preset_file.hpp"
#include "editor/project_writer.hpp"
#include "editor/time_text.hpp"
#include "editor/undo_history.hpp"
#include "core/package/recording_assets.hpp"
#include "core/editing/auto_zoom.hpp"
#include "core/editing/dead_time.hpp"
#include "core/package/element_log.hpp"

namespace qm {

// Everything a document needs from outside. Only `scheduler` is required; a missing
// service behaves as one that has nothing to offer.
struct EditorEnvironment {
    std::shared_ptr<EditorScheduler> scheduler;
    std::shared_ptr<BackgroundWork> background;                   // absent: jobs run at once on the main thread
    std::function<std::shared_ptr<SerialQueue>()> makeSaveQueue;  // absent: saves write at once
    std::function<std::unique_ptr<DocumentPreview>(std::shared_ptr<const RecordingAssets>)> makePreview;
    std::shared_ptr<EditorSettings> settings;
    std::shared_ptr<EditorDialogs> dialogs;
    std::shared_ptr<EditorDesktop> desktop;
    std::shared_ptr<EditorCoordinator> coordinator;
    std::shared_ptr<BrandKitSink> brandKits;
    MediaAnalyses analyses;
    // The memory the undo history may hold in copies of the project.
    std::size_t undoByteBudget = UndoHistory::defaultByteBudget;
};

class EditorDocument : public std::enable_shared_from_this<EditorDocument> {
public:
    // The published values; after each change the observers hear which one changed.
    enum class Field {
        project,
        selection,
        inspectorTab,
        isDirty,
        cutMode,
        sheets,
        showWaveform,
        visibleTracks,
        waveform,
        derivatives,
        voiceProgress,
        transcribeProgress,
        notice,
        aiStatus,
        cameraHiddenRanges,
        faceTrack,
        thumbnails,
        scanProgress,
        chapterStatus,
        screenActivity,
        // The steps Undo and Redo offer, where no other field changed with them (a drag's
        // step is registered once the drag ends, after its last project change).
        undoSteps
    };
    using Observer = std::function<void(Field)>;

    struct Thumbnail {
        double t = 0;  // source seconds
        QImage image;
    };

    static constexpr double coalesceWindow = 0.8;  // seconds between keyed edits that merge
    static constexpr double autosaveDelay = 2.0;   // seconds after the last commit

    // Opens a package: its recording (throws the manifest's error when it cannot be read),
    // the clicked elements, the project or a first project made from the recording, the
    // preview, and the opening task that derives the waveform and the other media.
    static std::shared_ptr<EditorDocument> open(ProjectPackage package, EditorEnvironment environment);
    ~EditorDocument();
    EditorDocument(const EditorDocument&) = delete;
    EditorDocument& operator=(const EditorDocument&) = delete;

    void observe(Observer observer) { observers_.push_back(std::move(observer)); }

    // ---- State ------------------------------------------------------------------------------
    const ProjectPackage& package() const { return package_; }
    const RecordingAssets& assets() const { return *assets_; }
    std::shared_ptr<const RecordingAssets> sharedAssets() const { return assets_; }
    DocumentPreview& preview() { return *preview_; }
    // The undo history is read here and changed only by edits, undo() and redo().
    const UndoHistory& undoManager() const { return undo_; }
    const Project& project() const { return project_; }

    // The published view state. Each setter changes the value and tells the observers; no
    // other code writes these, so every view hears of every change.
    enum class Flag {
        cutMode,
        showWaveform,
        showExport,
        exportToClipboardRequested,
        showCommandMenu,
        showShortcuts,
        showCrop,
        showTranscript,
        showTighten,
        showRedact,
        showRetake,
        showGuide
    };
    static constexpr std::size_t flagCount = 12;

    const Selection& selection() const { return selection_; }
    void setSelection(Selection s) {
        selection_ = s;
        publish(Field::selection);
    }
    InspectorTab inspectorTab() const { return inspectorTab_; }
    void setInspectorTab(InspectorTab tab) {
        inspectorTab_ = tab;
        publish(Field::inspectorTab);
    }
    bool flag(Flag f) const { return flags_[static_cast<std::size_t>(f)]; }
    // A sheet flag, cutMode or showWaveform; publishes cutMode, showWaveform or sheets.
    void setFlag(Flag f, bool on) {
        flags_[static_cast<std::size_t>(f)] = on;
        publish(f == Flag::cutMode ? Field::cutMode : f == Flag::showWaveform ? Field::showWaveform : Field::sheets);
    }
    bool cutMode() const { return flag(Flag::cutMode); }
    bool showWaveform() const { return flag(Flag::showWaveform); }
    bool showExport() const { return flag(Flag::showExport); }
    bool exportToClipboardRequested() const { return flag(Flag::exportToClipboardRequested); }
    bool showCommandMenu() const { return flag(Flag::showCommandMenu); }
    bool showShortcuts() const { return flag(Flag::showShortcuts); }
    bool showCrop() const { return flag(Flag::showCrop); }
    bool showTranscript() const { return flag(Flag::showTranscript); }
    bool showTighten() const { return flag(Flag::showTighten); }
    bool showRedact() const { return flag(Flag::showRedact); }
    bool showRetake() const { return flag(Flag::showRetake); }
    bool showGuide() const { return flag(Flag::showGuide); }
    const std::set<ExtraTrack>& visibleTracks() const { return visibleTracks_; }
    void setTrackVisible(ExtraTrack track, bool shown);
    void setVisibleTracks(std::set<ExtraTrack> tracks) {
        visibleTracks_ = std::move(tracks);
        publish(Field::visibleTracks);
    }

    bool isDirty() const { return isDirty_; }
    // True from a save or autosave that could not write the project until one that could.
    bool saveFailed() const { return saveFailed_; }
    const std::vector<float>& waveform() const { return waveform_; }
    const std::vector<TimeRange>& speechRanges() const { return speechRanges_; }
    const AudioDerivatives& derivatives() const { return derivatives_; }
    std::optional<double> voiceProgress() const { return voiceProgress_; }
    std::optional<double> transcribeProgress() const { return transcribeProgress_; }
    std::optional<double> scanProgress() const { return scanProgress_; }
    std::optional<std::string> chapterStatus() const { return chapterStatus_; }
    const std::optional<std::string>& notice() const { return notice_; }
    void setNotice(std::optional<std::string> text);
    // The person cut-out found nobody in the camera picture (the preview's or an export's
    // look at it), so the whole picture shows; the Camera panel says so.
    bool cameraShowsNobody() const { return cameraShowsNobody_; }
    void setCameraShowsNobody();
    // Set by the AI magic command while it runs.
    const std::optional<std::string>& aiStatus() const { return aiStatus_; }
    void setAIStatus(std::optional<std::string> status) {
        aiStatus_ = std::move(status);
        publish(Field::aiStatus);
    }
    const std::vector<TypingSuggestion>& typingSuggestions() const { return typingSuggestions_; }
    const std::vector<TimeRange>& cameraHiddenRanges() const { return cameraHiddenRanges_; }
    const std::vector<FaceSample>& faceTrack() const { return faceTrack_; }
    const std::vector<Thumbnail>& thumbnails() const { return thumbnails_; }
    const std::vector<ElementHit>& elements() const { return elements_; }
    const std::optional<std::vector<TimeRange>>& screenActivity() const { return screenActivity_; }
    bool isDragging() const { return interactiveBefore_.has_value(); }

    // ---- Undoable edits ---------------------------------------------------------------------
    // How an edit is recorded: as an undo step and a commit (every change of what the
    // recording becomes), or as a mark on the project that only publishes it (keeping the
    // project): no undo step, and the preview, the autosave and the derived media untouched.
    enum class EditKind { undoable, mark };
    // Runs `operation` on a copy of the project; see the file comment. Edits with the same
    // key less than 0.8 s apart, with no other step between them, make one undo step.
    void edit(const std::string& actionName, const std::optional<std::string>& coalesce,
              const std::function<void(Project&)>& operation, EditKind kind = EditKind::undoable);
    // Installs a project without an undo step (a step of a timeline drag).
    void commit(const Project& project);
    // The action of every undo and redo step.
    void restore(const Project& saved, const std::string& actionName);
    void undo();
    void redo();
    void beginInteractiveEdit();
    void endInteractiveEdit(const std::string& actionName);
    // Puts back the project from before the interactive edit began, leaving no undo step.
    void cancelInteractiveEdit();
    // Cuts the clip under the playhead ("Cut").
    void splitAtPlayhead();
    // The recorded flags that the project does not hide.
    std::vector<double> visibleFlags() const;

    // ---- Saving -----------------------------------------------------------------------------
    // Writes the project now, remembers its look and has thumbnail.jpg drawn and written on a
    // background worker. False (with a notice) when project.json could not be written.
    bool save();
    // The same without the thumbnail, for a program that must end now (a termination
    // signal): project.json is written whole, nothing is rendered.
    bool saveWithoutThumbnail();
    // Records whether the last write of the project reached the disk.
    void setSaveFailed(bool failed);
    // Marks the project kept and saves it; the document is dirty when the save failed.
    // True when the project reached the disk.
    bool keep();
    void scheduleAutosave();
    void refreshThumbnail();
    // The write sequence of the last project that reached the disk (0 before any).
    std::uint64_t lastWrittenSequence() const { return writer_.lastWritten(); }

    // ---- Timeline commands ------------------------------------------------------------------
    void addZoom(ZoomStyle style, std::optional<double> at = std::nullopt);
    void addMask(MaskKind kind, std::optional<double> at = std::nullopt);
    void addLayout(std::optional<double> at = std::nullopt);
    void deleteSelection();
    void regenerateZooms();
    void speedUpTyping(const TypingSuggestion& suggestion, double speed);
    void speedUpAllTyping(double speed);
    void toggleTrack(ExtraTrack track);
    void applyPreset(const Preset& preset);
    static AutoZoomParameters regenerateParameters();

    // ---- Derived media ----------------------------------------------------------------------
    void refreshDerivatives(const std::optional<Project>& previous);
    void refreshPreview();

    // ---- Transcript, filmstrip, frames --------------------------------------------------------
    // Transcribes the sound of `part` (source seconds), a retake's new take whose words the
    // splice could not keep, in the background as the first transcript was; its words join
    // the transcript, and the notice says when they are in or that they could not be made.
    void transcribeNewPart(const TimeRange& part);
    void generateTranscript();
    // Stops a running transcription at once; its result, if any still comes, is dropped.
    void cancelTranscription();
    // Fills the filmstrip in the background; `done` runs on the main thread at the end.
    void loadThumbnails(std::function<void()> done = {});
    // The filmstrip's frame times for a recording of `duration` seconds.
    static std::vector<double> filmstripTimes(double duration);
    // One still of the screen video at a source time (negative times read as 0), read in the
    // background and handed to `done` on the main thread; absent without a screen video or
    // when the frame cannot be read.
    void frameImageAtSource(double t, std::function<void(std::optional<QImage>)> done);

    // ---- Tidy-up ----------------------------------------------------------------------------
    void undoLastRetake();
    void frameZoomsToClickedControls();
    void numberEveryClick();
    void setDirectCursorPaths(bool on);
    void addCallout(CalloutKind kind, std::optional<double> at = std::nullopt);
    void analyzeScreenActivity(std::function<void(std::vector<TimeRange>)> done);
    // Stops a running screen-activity analysis (its sheet was closed); its result is dropped
    // and the next request starts afresh.
    void cancelScreenActivity();
    std::vector<TimeRange> deadTimeRanges(const std::vector<TimeRange>& activity, double minimum, double keep) const;
    void tighten(const std::vector<TimeRange>& ranges, const TightenMode& mode);

    // ---- Secrets ----------------------------------------------------------------------------
    // `completion` gets the number of secrets hidden, or -1 when the scan failed.
    void scanForSecrets(const std::set<SensitiveKind>& kinds, MaskKind coverStyle, std::function<void(int)> completion);
    void removeFoundSecrets();

    // ---- Chapters, publishing, brand --------------------------------------------------------
    void writeChaptersWithAI();
    void applyChapterPlan(const AIChapterPlan& plan);
    void addChapterAtPlayhead();
    void copyPublishingText();
    void exportThumbnail();
    void applyBrandKit(const std::string& name, const BrandSettings& brand);
    void saveBrandKit();

    // ---- Services (for the file commands and the window) --------------------------------------
    const EditorEnvironment& environment() const { return env_; }

private:
    EditorDocument(ProjectPackage package, EditorEnvironment environment);
    void openProject();
    void startOpeningTask();
    void handOverToPreview(bool deferComposition);
    void publish(Field field);
    void registerRestoreStep(const Project& snapshot, const std::string& name);
    void hideSecrets(const std::vector<SensitiveDetection>& detections, MaskKind coverStyle,
                     const std::function<void(int)>& completion);
    void startVoiceRun(VoiceMode mode, const std::filesystem::path& microphone);
    void runTranscription(const std::optional<TimeRange>& part);
    void startFaceTrack(const std::filesystem::path& camera);
    std::optional<std::filesystem::path> microphoneURL() const;
    std::optional<std::filesystem::path> systemAudioURL() const;
    std::optional<std::filesystem::path> screenURL() const;
    // Runs `work` on a background worker and `then` with its result on the main thread,
    // unless the document is gone by then. `onError` gets a failure's exception.
    template <class R>
    void background(std::function<R()> work, std::function<void(EditorDocument&, R)> then,
                    std::function<void(EditorDocument&, std::exception_ptr)> onError, bool keepAlive = false);

    EditorEnvironment env_;
    ProjectPackage package_;
    Selection selection_ = Selection::none();
    InspectorTab inspectorTab_ = InspectorTab::background;
    std::array<bool, flagCount> flags_ = [] {
        std::array<bool, flagCount> on{};
        on[static_cast<std::size_t>(Flag::showWaveform)] = true;
        return on;
    }();
    std::set<ExtraTrack> visibleTracks_;
    std::optional<std::string> aiStatus_;
    std::shared_ptr<const RecordingAssets> assets_;
    std::unique_ptr<DocumentPreview> preview_;
    UndoHistory undo_;
    Project project_;
    bool isDirty_ = false;
    bool saveFailed_ = false;
    std::vector<float> waveform_;
    AudioDerivatives derivatives_;
    std::optional<double> voiceProgress_;
    std::optional<double> transcribeProgress_;
    std::optional<double> scanProgress_;
    std::optional<std::string> chapterStatus_;
    std::optional<std::string> notice_;
    bool cameraShowsNobody_ = false;
    std::vector<TypingSuggestion> typingSuggestions_;
    std::vector<TimeRange> cameraHiddenRanges_;
    std::vector<FaceSample> faceTrack_;
    std::vector<Thumbnail> thumbnails_;
    std::vector<ElementHit> elements_;
    std::optional<std::vector<TimeRange>> screenActivity_;
    std::optional<Project> interactiveBefore_;
    struct Coalesce {
        std::string key;
        double time = 0;
    };
    std::optional<Coalesce> lastCoalesce_;
    std::optional<EditorScheduler::TimerId> autosaveWork_;
    // The thumbnails asked for by saves, numbered on the main thread, and the newest written.
    struct ThumbnailOrder {
        std::mutex mutex;
        std::uint64_t newestWritten = 0;
    };
    std::uint64_t thumbnailsAsked_ = 0;
    std::shared_ptr<ThumbnailOrder> thumbnailOrder_ = std::make_shared<ThumbnailOrder>();
    ProjectWriter writer_;
    std::vector<TimeRange> speechRanges_;
    // Runs of long work: a result or progress report of a run that is no longer the current
    // one is dropped.
    std::uint64_t clickRun_ = 0;
    std::uint64_t musicRun_ = 0;
    std::uint64_t voiceRun_ = 0;
    CancelFlag voiceCancel_;
    std::uint64_t transcribeRun_ = 0;
    CancelFlag transcribeCancel_;
    std::uint64_t scanRun_ = 0;
    std::uint64_t chapterRun_ = 0;
    bool faceTrackRunning_ = false;
    // Set when the document closes: long analyses stop at their next sampled frame.
    CancelFlag closing_ = makeCancelFlag();
    std::uint64_t activityRun_ = 0;
    CancelFlag activityCancel_;
    // Set when project.json exists but could not be read and could not be moved aside: the
    // document then never writes over it.
    bool writeBlocked_ = false;
    std::vector<Observer> observers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
