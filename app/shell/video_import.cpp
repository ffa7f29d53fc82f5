#include "app/shell/video_import.hpp"

#include <system_error>

#include "app/controls/capture_types.hpp"
#include "core/package/file_io.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/media_probe.hpp"
#include "platform/media/video_orientation.hpp"

namespace qm {

namespace fs = std::filesystem;

namespace {

// Claims the first free package name: create_directory fails on an existing entry, so a
// folder another import made a moment ago is never taken over.
fs::path claimPackageFolder(const fs::path& folder, const std::string& base) {
    const std::string extension = "." + std::string(ProjectPackage::fileExtension);
    for (long n = 1;; ++n) {
        const fs::path candidate = folder / (n == 1 ? base + extension : base + " " + std::to_string(n) + extension);
        std::error_code error;
        if (fs::exists(fs::symlink_status(candidate, error))) continue;
        if (fs::create_directory(candidate, error)) return candidate;
        if (error && error != std::errc::file_exists) {
            throw FileError("The folder \u201C" + candidate.string() + "\u201D couldn't be created: " + error.message());
        }
    }
}

}  // namespace

ProjectPackage createProjectFromVideo(const fs::path& video, const fs::path& projectsFolder,
                                      const ProjectFinalizer& finalize) {
    std::error_code error;
    fs::create_directories(projectsFolder, error);
    if (error) {
        throw FileError("The folder \u201C" + projectsFolder.string() + "\u201D couldn't be created: " + error.message());
    }
    const std::string base = video.stem().string();
    const ProjectPackage package(claimPackageFolder(projectsFolder, base));
    package.createDirectories();

    const MediaInfo info = probeMedia(video);
    if (!info.video) {
        throw CaptureError::noContent("\u201C" + video.filename().string() + "\u201D has no video track.");
    }
    DisplayedVideoSize size;
    try {
        size = displayedVideoSize(video);
    } catch (const MediaError& e) {
        if (e.code == MediaErrorCode::noVideoTrack) {
            throw CaptureError::noContent("\u201C" + video.filename().string() + "\u201D has no video track.");
        }
        throw;
    }
    const double duration = info.duration;

    const fs::path screen = package.recordingURL() / "screen.mov";
    fs::copy_file(video, screen, fs::copy_options::none, error);
    if (error) {
        throw FileError("\u201C" + video.filename().string() + "\u201D couldn't be copied: " + error.message());
    }

    RecordingManifest::Tracks tracks;
    tracks.screen = RecordingManifest::VideoTrack{"screen.mov", {}, {}, {}, {}, {}};
    if (!info.audio.empty()) tracks.system = RecordingManifest::AudioTrack{"screen.mov", {}, {}, {}};
    RecordingManifest::Source source;
    source.kind = RecordingManifest::SourceKind::imported;
    source.pointSize = Size2{size.width, size.height};
    source.pixelSize = Size2{size.width, size.height};
    source.scaleFactor = 1.0;
    source.globalOrigin = Point2{0, 0};
    const RecordingManifest manifest(RecordingManifest::State::imported, duration, source, tracks,
                                     RecordingManifest::Input{});
    package.saveManifest(manifest);
    if (finalize) finalize(package, manifest, base);
    return package;
}

}  // namespace qm
