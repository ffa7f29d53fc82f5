#pragma once
// Fakes of the editor's services and a small package builder for the editor tests. The
// fake scheduler's clock only moves when a test advances it, so autosave and coalescing
// are deterministic; background jobs wait in a list until the test runs them.
#include <gtest/gtest.h>

#include <QImage>

#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "core/package/cursor_log.hpp"
#include "core/package/file_io.hpp"
#include "core/package/project_package.hpp"
#include "core/package/recording_manifest.hpp"
#include "editor/editor_document.hpp"
#include "core/package/element_log.hpp"
#include "core/package/key_log.hpp"

namespace qm::testing {

class FakeScheduler : public EditorScheduler {
public:
    double now() const override { return now_; }
    TimerId after(double seconds, std::function<void()> fn) override {
        const TimerId id = ++next_;
        timers_[id] = Timer{now_ + seconds, std::move(fn)};
        return id;
    }
    void cancel(TimerId id) override { timers_.erase(id); }
    void post(std::function<void()> fn) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(fn));
    }
    // Runs every posted function, including those posted meanwhile.
    void drain() {
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard lock(mutex_);
                if (posted_.empty()) return;
                fn = std::move(posted_.front());
                posted_.pop_front();
            }
            fn();
        }
    }
    // Moves the clock forward, firing the timers that fall due in time order.
    void advance(double seconds) {
        const double end = now_ + seconds;
        drain();
        for (;;) {
            auto due = timers_.end();
            for (auto it = timers_.begin(); it != timers_.end(); ++it)
                if (it->second.due <= end + 1e-9 && (due == timers_.end() || it->second.due < due->second.due))
                    due = it;
            if (due == timers_.end()) break;
            now_ = std::max(now_, due->second.due);
            auto fn = std::move(due->second.fn);
            timers_.erase(due);
            fn();
            drain();
        }
        now_ = end;
    }
    std::size_t pendingTimers() const { return timers_.size(); }

private:
    struct Timer {
        double due;
        std::function<void()> fn;
    };
    double now_ = 0;
    std::map<TimerId, Timer> timers_;
    TimerId next_ = 0;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
};

// Background jobs wait here until runAll() runs them, in order, on the test's thread.
class ManualWork : public BackgroundWork, public SerialQueue {
public:
    void run(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    void submit(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    std::size_t runAll() {
        std::size_t n = 0;
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
            ++n;
        }
        return n;
    }
    void runFirst() {
        auto job = std::move(jobs.front());
        jobs.pop_front();
        job();
    }
    std::deque<std::function<void()>> jobs;
};

// A preview that records what it was handed and counts composition rebuilds.
class FakePreview : public DocumentPreview {
public:
    struct Shared {
        double currentTime = 0;
        int handOvers = 0;
        int compositionBuilds = 0;
        std::optional<Project> project;
        AudioDerivatives derivatives;
        std::vector<TimeRange> cameraHidden;
        std::vector<double> snapshotTimes;
        bool canSnapshot = true;
        bool drawLater = false;           // snapshotLater draws when its work runs
        int drawn = 0;                    // stills drawn so far
        Qt::GlobalColor colour = Qt::darkCyan;
        CompositionKeeper keeper;
    };
    explicit FakePreview(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    void setProject(const Project& project, const AudioDerivatives& derivatives, const std::vector<TimeRange>& hidden,
                    const std::vector<FaceSample>&, bool defer) override {
        ++shared_->handOvers;
        shared_->project = project;
        shared_->derivatives = derivatives;
        shared_->cameraHidden = hidden;
        if (shared_->keeper.handOver(project, derivatives, defer)) ++shared_->compositionBuilds;
    }
    double currentTime() const override { return shared_->currentTime; }
    std::optional<QImage> snapshot(std::optional<double> time, std::optional<int> width) override {
        shared_->snapshotTimes.push_back(time.value_or(shared_->currentTime));
        return draw(shared_->canSnapshot, shared_->colour, width);
    }
    SnapshotWork snapshotLater(std::optional<double> time, std::optional<int> width) override {
        if (!shared_->drawLater) return DocumentPreview::snapshotLater(time, width);
        shared_->snapshotTimes.push_back(time.value_or(shared_->currentTime));
        return [shared = shared_, width, colour = shared_->colour] {
            auto image = draw(shared->canSnapshot, colour, width);
            ++shared->drawn;
            return image;
        };
    }

private:
    static std::optional<QImage> draw(bool can, Qt::GlobalColor colour, std::optional<int> width) {
        if (!can) return std::nullopt;
        QImage image(width.value_or(64), width.value_or(64) * 9 / 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    }

    std::shared_ptr<Shared> shared_;
};

class FakeDialogs : public EditorDialogs {
public:
    std::optional<std::filesystem::path> saveAnswer, openAnswer, folderAnswer;
    int askAnswer = 0;
    std::optional<std::string> textAnswer;
    std::vector<std::string> questions, informativeTexts, errors, proposedNames;
    std::vector<std::filesystem::path> startFolders;

    std::optional<std::filesystem::path> chooseSaveFile(const std::string&, const std::filesystem::path& startFolder,
                                                        const std::string& proposed,
                                                        const std::vector<FileFilter>&) override {
        startFolders.push_back(startFolder);
        proposedNames.push_back(proposed);
        return saveAnswer;
    }
    std::optional<std::filesystem::path> chooseOpenFile(const std::string&, const std::vector<FileFilter>&) override {
        return openAnswer;
    }
    std::optional<std::filesystem::path> chooseFolder(const std::string&, const std::string&) override {
        return folderAnswer;
    }
    int ask(const std::string& message, const std::string& informative, const std::vector<std::string>&) override {
        questions.push_back(message);
        informativeTexts.push_back(informative);
        return askAnswer;
    }
    std::optional<std::string> askText(const std::string& message, const std::string&, const std::string&,
                                       const std::vector<std::string>&) override {
        questions.push_back(message);
        return textAnswer;
    }
    void showError(const std::string& message) override { errors.push_back(message); }
};

class FakeDesktop : public EditorDesktop {
public:
    std::vector<std::string> texts;
    int images = 0;
    std::vector<std::filesystem::path> shown, opened;
    bool takesThem = true;  // false: a desktop with no file manager and no applications
    void setClipboardText(const std::string& text) override { texts.push_back(text); }
    void setClipboardImage(const QImage&) override { ++images; }
    bool moveToTrash(const std::filesystem::path&) override { return true; }
    bool showInFiles(const std::filesystem::path& path) override {
        shown.push_back(path);
        return takesThem;
    }
    bool openFile(const std::filesystem::path& path) override {
        opened.push_back(path);
        return takesThem;
    }
};

class FakeCoordinator : public EditorCoordinator {
public:
    std::vector<std::string> calls;
    void undoRetake(const ProjectPackage& p) override { calls.push_back("undoRetake " + p.url.filename().string()); }
    void openProject(const ProjectPackage& p) override { calls.push_back("open " + p.url.filename().string()); }
    void closeEditor(const ProjectPackage& p) override { calls.push_back("close " + p.url.filename().string()); }
};

// A fresh empty folder, removed with the object.
class EditorTempFolder {
public:
    EditorTempFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("qm-editor-test-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~EditorTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// What a test package holds.
struct PackageSpec {
    std::string name = "Demo";
    double duration = 30;
    bool screen = true, camera = false, mic = true, system = false;
    std::vector<CursorEvent> cursor;
    std::vector<double> flags;
    std::vector<ElementHit> elements;
    std::vector<KeyEvent> keys;
    std::optional<Project> project;
};

// Steady typing: a letter every 0.2 s from `start` for `seconds`.
inline void addTyping(std::vector<KeyEvent>& keys, double start, double seconds) {
    for (double t = start; t < start + seconds; t += 0.2) {
        KeyEvent k;
        k.t = t;
        k.key = "a";
        k.code = 0;
        keys.push_back(k);
    }
}

inline CursorEvent clickAt(double t, float x, float y) {
    CursorEvent e;
    e.t = t;
    e.x = x;
    e.y = y;
    e.kind = CursorEvent::Kind::down;
    return e;
}

// Writes a package: a manifest with the chosen tracks (small placeholder files, not media),
// the cursor log, flags, clicked elements and, when given, project.json.
inline ProjectPackage writePackage(const std::filesystem::path& folder, const PackageSpec& spec) {
    ProjectPackage package(folder / (spec.name + ".qmproj"));
    package.createDirectories();
    RecordingManifest::Source source;
    source.pointSize = {1440, 900};
    source.pixelSize = {1440, 900};
    RecordingManifest::Tracks tracks;
    auto video = [](const std::string& file) {
        RecordingManifest::VideoTrack t;
        t.file = file;
        return t;
    };
    auto audio = [](const std::string& file) {
        RecordingManifest::AudioTrack t;
        t.file = file;
        return t;
    };
    if (spec.screen) tracks.screen = video("screen.mov");
    if (spec.camera) tracks.camera = video("camera.mov");
    if (spec.mic) tracks.mic = audio("mic.caf");
    if (spec.system) tracks.system = audio("system.caf");
    for (const char* file : {"screen.mov", "camera.mov", "mic.caf", "system.caf"})
        writeFileAtomically(package.recordingURL() / file, std::string("placeholder ") + file);
    RecordingManifest manifest(RecordingManifest::State::finished, spec.duration, source, tracks, {});
    manifest.input.cursorLog = "cursor.bin";
    package.saveManifest(manifest);
    std::vector<std::uint8_t> bytes;
    for (const auto& e : spec.cursor) CursorLogCodec::encode(e, bytes);
    writeFileAtomically(package.cursorLogURL(), std::string(bytes.begin(), bytes.end()));
    if (!spec.flags.empty()) package.saveFlags(spec.flags);
    std::string lines;
    for (const auto& hit : spec.elements)
        if (auto line = ElementLogCodec::encodeLine(hit)) lines += *line + "\n";
    if (!lines.empty()) writeFileAtomically(package.elementsURL(), lines);
    std::string keyLines;
    for (const auto& key : spec.keys)
        if (auto line = KeyLogCodec::encodeLine(key)) keyLines += *line + "\n";
    if (!keyLines.empty()) writeFileAtomically(package.keyLogURL(), keyLines);
    if (spec.project) package.saveProject(*spec.project);
    return package;
}

// One document over a package, with fakes for every service.
struct DocumentRig {
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    std::shared_ptr<ManualWork> work = std::make_shared<ManualWork>();
    std::shared_ptr<ManualWork> saves = std::make_shared<ManualWork>();
    std::shared_ptr<FakePreview::Shared> preview = std::make_shared<FakePreview::Shared>();
    std::shared_ptr<MemoryEditorSettings> settings = std::make_shared<MemoryEditorSettings>();
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    std::shared_ptr<FakeCoordinator> coordinator = std::make_shared<FakeCoordinator>();
    std::shared_ptr<BrandKitSink> brandKits;
    MediaAnalyses analyses;
    std::size_t undoByteBudget = UndoHistory::defaultByteBudget;
    std::shared_ptr<EditorDocument> doc;

    EditorEnvironment environment() {
        EditorEnvironment env;
        env.scheduler = scheduler;
        env.background = work;
        env.makeSaveQueue = [saves = saves] { return saves; };
        env.makePreview = [shared = preview](std::shared_ptr<const RecordingAssets>) {
            return std::make_unique<FakePreview>(shared);
        };
        env.settings = settings;
        env.dialogs = dialogs;
        env.desktop = desktop;
        env.coordinator = coordinator;
        env.brandKits = brandKits;
        env.analyses = analyses;
        env.undoByteBudget = undoByteBudget;
        return env;
    }
    EditorDocument& open(const ProjectPackage& package) {
        doc = EditorDocument::open(package, environment());
        return *doc;
    }
    // Runs the queued background jobs and what they hand back, until nothing is left.
    void settle() {
        do {
            work->runAll();
            scheduler->drain();
        } while (!work->jobs.empty());
    }
};

}  // namespace qm::testing
