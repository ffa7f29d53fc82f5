#include "generated/sample_project.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <string>

#include "core/editing/initial_project.hpp"
#include "core/package/file_io.hpp"
#include "core/package/staging_folder.hpp"
#include "core/model/look_settings.hpp"
#include "core/package/recording_lock.hpp"
#include "core/package/recording_manifest.hpp"
#include "core/model/uuid.hpp"
#include "generated/sample_camera_audio.hpp"
#include "generated/sample_screen_video.hpp"
#include "core/package/element_log.hpp"
#include "core/package/key_log.hpp"

namespace qm {

namespace {

struct Waypoint {
    double t;
    double x;
    double y;
};

struct Click {
    double t;
    double x;
    double y;
};

constexpr std::array<Click, 4> clicks = {{{2.5, 0.105, 0.335}, {3.7, 0.105, 0.415}, {8.0, 0.72, 0.72},
                                          {11.5, 0.875, 0.09}}};

// True for a folder that is a project package: named "*.qmproj" and holding a package's files.
bool isPackageFolder(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::is_directory(status)) return false;
    if (path.extension() != std::string(".") + std::string(ProjectPackage::fileExtension)) return false;
    const ProjectPackage package(path);
    return std::filesystem::is_directory(package.recordingURL(), error) ||
           std::filesystem::is_regular_file(package.projectURL(), error);
}

// Refuses a target that is not free and not a package that may be replaced.
void checkTarget(const std::filesystem::path& url) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(url, error);
    if (error && error != std::errc::no_such_file_or_directory)
        throw DemoTargetError("The sample project cannot be written to \"" + url.string() + "\": " + error.message() + ".");
    if (!std::filesystem::exists(status)) return;
    if (!isPackageFolder(url))
        throw DemoTargetError("The sample project was not written: \"" + url.string() +
                              "\" already exists and is not a project package, so it is left alone.");
    if (RecordingLock::isHeld(ProjectPackage(url)))
        throw DemoTargetError("The sample project was not written: \"" + url.string() + "\" is being recorded into.");
}

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void writeLines(const std::filesystem::path& path, const std::string& lines) { writeFileAtomically(path, lines); }

// Puts the finished folder at `url`: a plain rename when nothing is there, otherwise an
// exchange with the old package, which is then removed.
void moveIntoPlace(const std::filesystem::path& built, const std::filesystem::path& url) {
    if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, url.c_str(), RENAME_NOREPLACE) == 0) return;
    int error = errno;
    if (error == EEXIST) {
        checkTarget(url);  // it appeared while the package was built: check it again
        if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, url.c_str(), RENAME_EXCHANGE) == 0) {
            removeQuietly(built);  // now the old package
            return;
        }
        error = errno;
    }
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the exchange: move the old package aside, then the new one in.
        const auto aside = built.parent_path() / (built.filename().string() + ".old");
        const bool hadOld = ::rename(url.c_str(), aside.c_str()) == 0;
        if (::rename(built.c_str(), url.c_str()) == 0) {
            if (hadOld) removeQuietly(aside);
            return;
        }
        error = errno;
        if (hadOld) ::rename(aside.c_str(), url.c_str());
    }
    throw FileError("Cannot put the sample project at \"" + url.string() + "\": " + systemErrorText(error));
}

RecordingManifest sampleManifest(const DemoProjectOptions& options) {
    RecordingManifest::Source source;
    source.kind = RecordingManifest::SourceKind::demo;
    source.pointSize = Size2{options.width * 0.5, options.height * 0.5};
    source.pixelSize = Size2{static_cast<double>(options.width), static_cast<double>(options.height)};
    source.scaleFactor = 2.0;
    source.globalOrigin = Point2::zero;

    RecordingManifest::Tracks tracks;
    RecordingManifest::VideoTrack screen;
    screen.file = "screen.mov";
    screen.fps = options.fps;
    screen.codec = "avc1";
    tracks.screen = screen;
    if (options.includeCamera) {
        RecordingManifest::VideoTrack camera;
        camera.file = "camera.mov";
        camera.deviceName = "Demo Camera";
        camera.width = sampleCameraWidth;
        camera.height = sampleCameraHeight;
        tracks.camera = camera;
    }
    if (options.includeMic) {
        RecordingManifest::AudioTrack mic;
        mic.file = "mic.mov";
        mic.deviceName = "Demo Mic";
        mic.channels = 1;
        mic.sampleRate = sampleAudioRate;
        tracks.mic = mic;
    }
    if (options.includeSystemAudio) {
        RecordingManifest::AudioTrack system;
        system.file = "system.mov";
        system.channels = 2;
        system.sampleRate = sampleAudioRate;
        tracks.system = system;
    }
    RecordingManifest::Input input;
    input.cursorLog = "cursor.bin";
    if (options.includeKeystrokes) input.keyLog = "keys.ndjson";
    input.keystrokesCaptured = options.includeKeystrokes;
    return RecordingManifest(RecordingManifest::State::finished, options.duration, source, tracks, input);
}

// Fills the package folder at `package` (steps after the folders exist).
void writePackage(const ProjectPackage& package, const DemoProjectOptions& options,
                  const CancellationCheck& isCancelled) {
    const auto recording = package.recordingURL();
    writeScreenVideo(recording / "screen.mov", options);
    throwIfCancelled(isCancelled);
    if (options.includeCamera) writeCameraVideo(recording / "camera.mov", options);
    if (options.includeMic) writeToneTrack(recording / "mic.mov", false, options.duration, isCancelled);
    if (options.includeSystemAudio) writeToneTrack(recording / "system.mov", true, options.duration, isCancelled);
    throwIfCancelled(isCancelled);

    {
        CursorLogWriter writer(package.cursorLogURL());
        for (const CursorEvent& event : DemoProjectFactory::sampleCursorEvents(options.duration)) writer.append(event);
        writer.close();
    }

    if (options.includeKeystrokes) {
        std::string lines;
        for (const KeyEvent& event : DemoProjectFactory::sampleKeyEvents())
            if (auto line = KeyLogCodec::encodeLine(event)) lines += *line;
        writeLines(package.keyLogURL(), lines);
    }

    package.saveFlags({DemoProjectFactory::flagTime});

    const RecordingManifest manifest = sampleManifest(options);
    package.saveManifest(manifest);

    std::vector<ElementHit> elements;
    for (const ElementHit& hit : DemoProjectFactory::sampleElements())
        if (hit.t <= options.duration) elements.push_back(hit);
    std::string lines;
    for (const ElementHit& hit : elements)
        if (auto line = ElementLogCodec::encodeLine(hit)) lines += *line;
    writeLines(package.elementsURL(), lines);

    const CursorLog cursorLog = package.loadCursorLog();
    const Project project = makeInitialProject(DemoProjectFactory::projectName, manifest, cursorLog,
                                                               LookSettings(), true, elements);
    package.saveProject(project);
}

}  // namespace

std::vector<CursorEvent> DemoProjectFactory::sampleCursorEvents(double duration) {
    const std::array<Waypoint, 7> waypoints = {{{0.0, 0.5, 0.55},
                                                {1.2, 0.5, 0.55},
                                                {2.5, 0.105, 0.335},
                                                {3.7, 0.105, 0.415},
                                                {8.0, 0.72, 0.72},
                                                {11.5, 0.875, 0.09},
                                                {duration, 0.875, 0.09}}};
    std::vector<CursorEvent> events;
    if (duration >= 0) {
        for (double t = 0; t <= duration; t += 1.0 / 120) {
            std::size_t segment = 0;
            while (segment < 5 && t >= waypoints[segment + 1].t) ++segment;
            const Waypoint& a = waypoints[segment];
            const Waypoint& b = waypoints[segment + 1];
            // The move takes the first 70% of the segment; the pointer rests for the rest.
            const double span = 0.7 * (b.t - a.t);
            const double u = std::clamp((t - a.t) / (span > 0.01 ? span : 0.01), 0.0, 1.0);
            const double s = u * u * (3 - 2 * u);
            CursorEvent event;
            event.t = t;
            event.x = static_cast<float>(a.x + s * (b.x - a.x) + 0.0012 * std::sin(47 * t));
            event.y = static_cast<float>(a.y + s * (b.y - a.y) + 0.0012 * std::cos(53 * t));
            event.kind = CursorEvent::Kind::move;
            events.push_back(event);
        }
    }
    for (const Click& click : clicks) {
        CursorEvent down;
        down.t = click.t;
        down.x = static_cast<float>(click.x);
        down.y = static_cast<float>(click.y);
        down.kind = CursorEvent::Kind::down;
        CursorEvent up = down;
        up.t = click.t + 0.08;
        up.kind = CursorEvent::Kind::up;
        events.push_back(down);
        events.push_back(up);
    }
    std::stable_sort(events.begin(), events.end(), [](const CursorEvent& a, const CursorEvent& b) { return a.t < b.t; });
    return events;
}

std::vector<KeyEvent> DemoProjectFactory::sampleKeyEvents() {
    std::vector<KeyEvent> events;
    events.push_back(KeyEvent{5.0, "s", 1, {"ctrl"}, false});
    events.push_back(KeyEvent{6.2, "k", 40, {"ctrl", "shift"}, false});
    for (int i = 0; i < 16; ++i) events.push_back(KeyEvent{8.3 + 0.15 * i, "a", 0, {}, false});
    return events;
}

std::vector<ElementHit> DemoProjectFactory::sampleElements() {
    return {
        ElementHit{2.5, Rect2(0.009, 0.244, 0.1925, 0.062), "AXButton", "Tasks"},
        ElementHit{3.7, Rect2(0.009, 0.324, 0.1925, 0.062), "AXButton", "Roadmap"},
        ElementHit{8.0, Rect2(0.25, 0.56, 0.71, 0.1), "AXTextField", "Notes"},
        ElementHit{11.5, Rect2(0.82, 0.055, 0.11, 0.07), "AXButton", "Share"},
    };
}

ProjectPackage DemoProjectFactory::create(const std::filesystem::path& url, const Options& options,
                                          const CancellationCheck& isCancelled) {
    validateDemoOptions(options);
    const std::filesystem::path target = std::filesystem::absolute(url).lexically_normal();
    if (target.filename().empty() || target == target.root_path())
        throw DemoTargetError("The sample project needs a folder name, not \"" + url.string() + "\".");
    checkTarget(target);

    // The package is built in a locked staging folder beside the target; folders left by
    // runs that were killed are removed first.
    StagingFolder::removeAbandoned(target);
    StagingFolder staging(target);
    const ProjectPackage built(staging.path());
    built.createDirectories();
    writePackage(built, options, isCancelled);
    throwIfCancelled(isCancelled);
    moveIntoPlace(staging.path(), target);
    staging.keep();
    return ProjectPackage(url);
}

}  // namespace qm
