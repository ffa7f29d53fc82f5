#pragma once
// What an editor document calls outside itself, each behind a narrow interface so the real
// Qt/Linux implementations (qt_editor_services.hpp) and the fakes of the tests are
// interchangeable: the clock and the main thread, background workers, the save queue,
// dialogs, the clipboard, the Trash and the file manager, the settings it reads and the
// stores it writes to.
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/export/audio_derivatives.hpp"
#include "core/model/brand_settings.hpp"
#include "core/model/look_settings.hpp"
#include "core/model/project.hpp"
#include "core/package/project_package.hpp"
#include "render/render_scene.hpp"

namespace qm {

// Time and the main thread. Everything a document does runs on the thread that owns this
// scheduler; post() may be called from any thread and hands the function to that thread.
class EditorScheduler {
public:
    using TimerId = std::uint64_t;
    virtual ~EditorScheduler() = default;
    // Seconds on a clock that never goes back.
    virtual double now() const = 0;
    // Runs `fn` on the main thread `seconds` from now, unless cancelled first.
    virtual TimerId after(double seconds, std::function<void()> fn) = 0;
    virtual void cancel(TimerId id) = 0;
    // Runs `fn` on the main thread soon; callable from any thread.
    virtual void post(std::function<void()> fn) = 0;
};

// Workers for long jobs (analyses, scene builds). Jobs may run at the same time.
class BackgroundWork {
public:
    virtual ~BackgroundWork() = default;
    virtual void run(std::function<void()> job) = 0;
};

// One worker that runs its jobs one after the other, in the order given.
class SerialQueue {
public:
    virtual ~SerialQueue() = default;
    virtual void submit(std::function<void()> job) = 0;
};

// Modal questions. Each returns what the user chose; absent or -1 for a cancel.
class EditorDialogs {
public:
    struct FileFilter {
        std::string description;            // "Preset files"
        std::vector<std::string> patterns;  // "*.qmpreset"; empty: any file
    };
    virtual ~EditorDialogs() = default;
    virtual std::optional<std::filesystem::path> chooseSaveFile(const std::string& title,
                                                                const std::filesystem::path& startFolder,
                                                                const std::string& proposedName,
                                                                const std::vector<FileFilter>& filters) = 0;
    virtual std::optional<std::filesystem::path> chooseOpenFile(const std::string& title,
                                                                const std::vector<FileFilter>& filters) = 0;
    virtual std::optional<std::filesystem::path> chooseFolder(const std::string& title, const std::string& prompt) = 0;
    // The index of the button chosen (buttons in the order given, the first the default),
    // or -1 when the question was dismissed.
    virtual int ask(const std::string& message, const std::string& informative,
                    const std::vector<std::string>& buttons) = 0;
    // The text typed, when the first button was chosen.
    virtual std::optional<std::string> askText(const std::string& message, const std::string& informative,
                                               const std::string& placeholder,
                                               const std::vector<std::string>& buttons) = 0;
    virtual void showError(const std::string& message) = 0;
};

// The clipboard, the Trash and the file manager.
class EditorDesktop {
public:
    virtual ~EditorDesktop() = default;
    virtual void setClipboardText(const std::string& text) = 0;
    // Puts the image on the clipboard as PNG (and whatever other image forms the system offers).
    virtual void setClipboardImage(const QImage& image) = 0;
    virtual bool moveToTrash(const std::filesystem::path& path) = 0;
    // Shows the file or folder in the file manager; false when nothing on this desktop took it.
    virtual bool showInFiles(const std::filesystem::path& path) = 0;
    // Opens the file in the desktop's application for its type; false when none took it.
    virtual bool openFile(const std::filesystem::path& path) = 0;
};

// The application settings the document reads and writes.
class EditorSettings {
public:
    virtual ~EditorSettings() = default;
    virtual LookSettings lookForNewRecording() const = 0;
    virtual bool createZooms() const = 0;
    // The brand of the default brand kit; none when no kit is the default.
    virtual std::optional<BrandSettings> defaultBrand() const = 0;
    virtual void saveLastLook(const LookSettings& look) = 0;
    virtual bool aiChaptersConsent() const = 0;
    virtual void setAiChaptersConsent(bool agreed) = 0;
    virtual std::filesystem::path projectsFolderPath() const = 0;
    // The shared folder of the built-in music loops ("Quillmere/Music" in the data folder).
    virtual std::filesystem::path musicFolder() const = 0;
};

// Settings held in memory: the defaults of a fresh installation.
class MemoryEditorSettings : public EditorSettings {
public:
    LookSettings look;
    bool zooms = true;
    std::optional<BrandSettings> brand;
    std::optional<LookSettings> lastLook;
    bool consent = false;
    std::filesystem::path projectsFolder;
    std::filesystem::path music;

    LookSettings lookForNewRecording() const override { return look; }
    bool createZooms() const override { return zooms; }
    std::optional<BrandSettings> defaultBrand() const override { return brand; }
    void saveLastLook(const LookSettings& l) override { lastLook = l; }
    bool aiChaptersConsent() const override { return consent; }
    void setAiChaptersConsent(bool agreed) override { consent = agreed; }
    std::filesystem::path projectsFolderPath() const override { return projectsFolder; }
    std::filesystem::path musicFolder() const override { return music; }
};

// The live preview of the document's project, as the document sees it.
class DocumentPreview {
public:
    virtual ~DocumentPreview() = default;
    // The hand-over that follows every change: the project with everything mixed or drawn
    // into it. While `deferComposition` is set the playable composition is not rebuilt.
    virtual void setProject(const Project& project, const AudioDerivatives& derivatives,
                            const std::vector<TimeRange>& cameraHiddenRanges, const std::vector<FaceSample>& faceTrack,
                            bool deferComposition) = 0;
    // The playhead, output seconds.
    virtual double currentTime() const = 0;
    // A still of the edited video at an output time (the playhead when absent), `width`
    // pixels wide (the canvas width when absent, never wider); absent while nothing can be
    // drawn yet.
    virtual std::optional<QImage> snapshot(std::optional<double> time, std::optional<int> width) = 0;
    // The same still as work for any thread: what it needs is taken now, on the calling thread;
    // the frames are read and the picture drawn when the work runs. A preview that can only
    // draw on its own thread draws now.
    using SnapshotWork = std::function<std::optional<QImage>()>;
    virtual SnapshotWork snapshotLater(std::optional<double> time, std::optional<int> width) {
        return [image = snapshot(time, width)] { return image; };
    }
    // Why the recording cannot be shown (missing, not a file, unreadable), in a sentence for
    // the user; none when it can.
    virtual std::optional<std::string> recordingProblem() const { return std::nullopt; }
};

// Decides when a preview must rebuild its playable composition: when the composition's
// inputs (clips, audio settings, click-sound volume, derived audio) differ from the last
// build's and the rebuild is not deferred. A deferred difference stays pending.
class CompositionKeeper {
public:
    // True when this hand-over rebuilds the composition.
    bool handOver(const Project& project, const AudioDerivatives& derivatives, bool deferComposition);

private:
    struct Key {
        std::vector<Clip> clips;
        AudioSettings audio;
        double clickSoundVolume = 0;
        AudioDerivatives derivatives;
        friend bool operator==(const Key&, const Key&) = default;
    };
    std::optional<Key> built_;
};

// The project lifecycle beyond one window.
class EditorCoordinator {
public:
    virtual ~EditorCoordinator() = default;
    // Closes the editor of the package, restores the recording kept before the last retake
    // and reopens the project.
    virtual void undoRetake(const ProjectPackage& package) = 0;
    // Opens a package in a new editor window.
    virtual void openProject(const ProjectPackage& package) = 0;
    // Closes this document's window without asking.
    virtual void closeEditor(const ProjectPackage& package) = 0;
};

// Where brand kits are kept.
class BrandKitSink {
public:
    virtual ~BrandKitSink() = default;
    virtual void add(const std::string& name, const BrandSettings& brand) = 0;
};

}  // namespace qm
