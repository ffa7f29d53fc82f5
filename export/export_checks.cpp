#include "export/export_checks.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/export/export_error.hpp"
#include "core/model/log.hpp"
#include "core/package/file_io.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/media_probe.hpp"

namespace qm {

namespace {

constexpr std::string_view logCategory = "export";

// The path with every link and ".." resolved as far as it exists.
std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    auto out = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return error ? std::filesystem::absolute(path).lexically_normal() : out;
}

bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

void checkTrackName(const std::string& file, const char* what) {
    if (isPlainFileName(file)) return;
    throw ExportError::writerFailed("The recording's " + std::string(what) + " track is named \"" + file +
                                    "\", which is not a file name inside the package.");
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

void checkExportTarget(const std::filesystem::path& target, const std::filesystem::path& package) {
    const auto where = resolved(target);
    if (isInside(where, resolved(package))) {
        throw ExportError::writerFailed("\"" + target.string() +
                                        "\" is inside the project package being exported; choose a place outside it.");
    }
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return;  // nothing there yet
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(target.c_str(), &st) != 0) {
        throw ExportError::writerFailed("\"" + target.string() + "\" is a symbolic link to nothing, so it is left alone.");
    }
    if (!S_ISREG(st.st_mode)) {
        throw ExportError::writerFailed("\"" + target.string() + "\" exists and is not a regular file, so it is left alone.");
    }
}

void checkRecordingTracks(const RecordingAssets& assets, bool usesCamera, bool usesSound, int maxTextureSize) {
    const auto& tracks = assets.manifest().tracks;
    if (tracks.screen) checkTrackName(tracks.screen->file, "screen");
    if (usesCamera && tracks.camera) checkTrackName(tracks.camera->file, "camera");
    if (usesSound && tracks.mic) checkTrackName(tracks.mic->file, "microphone");
    if (usesSound && tracks.system) checkTrackName(tracks.system->file, "system sound");
    if (maxTextureSize <= 0) return;
    auto checkSize = [&](const std::optional<RecordingManifest::VideoTrack>& track, const char* what) {
        const auto url = assets.urlForVideo(track);
        if (!url) return;
        std::optional<VideoStreamInfo> video;
        try {
            video = probeMedia(*url).video;
        } catch (const MediaError&) {
            return;  // the reader reports an unreadable movie in its own words
        }
        if (video && (video->width > maxTextureSize || video->height > maxTextureSize)) {
            throw ExportError::writerFailed("The " + std::string(what) + " movie is " + std::to_string(video->width) + " by " +
                                            std::to_string(video->height) + " pixels; this computer's GPU draws at most " +
                                            std::to_string(maxTextureSize) + " pixels a side.");
        }
    };
    checkSize(tracks.screen, "screen");
    if (usesCamera) checkSize(tracks.camera, "camera");
}

bool fitToRecordedMedia(Project& project, const RecordingAssets& assets) {
    const auto& tracks = assets.manifest().tracks;
    std::vector<std::filesystem::path> files;
    for (const auto& url : {assets.urlForVideo(tracks.screen), assets.urlForVideo(tracks.camera),
                            assets.urlForAudio(tracks.mic), assets.urlForAudio(tracks.system)}) {
        if (url) files.push_back(*url);
    }
    double longest = 0;
    for (const auto& file : files) {
        try {
            longest = std::max(longest, probeMedia(file).duration);
        } catch (const MediaError&) {
            // An unreadable track adds nothing.
        }
    }
    constexpr double slack = 1.0;
    if (!(longest > 0) || !(project.sourceDuration > longest + slack)) return false;
    logWarning(logCategory, "The project says its recording lasts " + seconds(project.sourceDuration) +
                                " s, but its media hold " + seconds(longest) + " s; it is exported as " +
                                seconds(longest) + " s.");
    project.sourceDuration = longest;
    project.normalize();
    return true;
}

}  // namespace qm
