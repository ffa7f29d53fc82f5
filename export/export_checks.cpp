#include "export/export_checks.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <cstdio>
#include <string>

#include "core/export/export_error.hpp"
#include "core/model/log.hpp"
#include "core/package/file_io.hpp"
#include "core/package/asset_paths.hpp"
#include "core/package/output_target.hpp"
#include "platform/media/media_error.hpp"
#include "platform/media/media_probe.hpp"
#include "render/wallpaper_catalog.hpp"

namespace qm {

namespace {

constexpr std::string_view logCategory = "export";

void checkTrackName(const std::string& file, const char* what) {
    if (isPlainFileName(file)) return;
    throw ExportError::writerFailed("The recording's " + std::string(what) + " track is named \"" + file +
                                    "\", which is not a file name inside the package.");
}

// A number as the user would write it: whole numbers without a fraction.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

}  // namespace

void checkExportTarget(const std::filesystem::path& target, const std::filesystem::path& package) {
    try {
        checkOutputTarget(target, {package});
    } catch (const OutputRefused& e) {
        throw ExportError::writerFailed(e.what());
    }
}

void checkManifestAgainstMedia(const RecordingAssets& assets) {
    const RecordingManifest& manifest = assets.manifest();
    // Without one there would be nothing but an empty frame to export.
    if (!manifest.tracks.screen) throw ExportError::writerFailed("This project has no screen recording.");
    const auto damaged = [](const std::string& what) {
        return ExportError::writerFailed("The recording's manifest " + what + "; the package is damaged.");
    };
    const auto size = [](Size2 s) { return number(s.width) + " by " + number(s.height); };
    const auto usable = [](Size2 s) {
        return std::isfinite(s.width) && std::isfinite(s.height) && s.width >= 1 && s.height >= 1 &&
               s.width <= 65536 && s.height <= 65536;
    };
    if (!usable(manifest.source.pixelSize)) {
        throw damaged("gives the screen a size of " + size(manifest.source.pixelSize) + " pixels");
    }
    if (!usable(manifest.source.pointSize)) {
        throw damaged("gives the recorded area a size of " + size(manifest.source.pointSize) + " points");
    }
    // Points and pixels of one area have one shape, whatever the scale between them.
    const double pixelAspect = manifest.source.pixelSize.width / manifest.source.pixelSize.height;
    const double pointAspect = manifest.source.pointSize.width / manifest.source.pointSize.height;
    if (std::abs(pointAspect / pixelAspect - 1) > 0.05) {
        throw damaged("gives the recorded area " + size(manifest.source.pointSize) + " points but " +
                      size(manifest.source.pixelSize) + " pixels");
    }
    if (!std::isfinite(manifest.duration) || manifest.duration < 0) {
        throw damaged("gives the recording a length of " + number(manifest.duration) + " seconds");
    }
    const auto url = assets.urlForVideo(manifest.tracks.screen);
    if (!url) return;
    std::optional<MediaInfo> media;
    try {
        media = probeMedia(*url);
    } catch (const MediaError&) {
        return;  // the reader reports an unreadable movie in its own words
    }
    if (media->video && (std::abs(media->video->width - manifest.source.pixelSize.width) > 2 ||
                         std::abs(media->video->height - manifest.source.pixelSize.height) > 2)) {
        throw damaged("gives the screen " + size(manifest.source.pixelSize) + " pixels, but its movie is " +
                      std::to_string(media->video->width) + " by " + std::to_string(media->video->height));
    }
    constexpr double slack = 1.0;
    if (manifest.state != RecordingManifest::State::recording && media->duration > manifest.duration + slack) {
        throw damaged("says the recording lasts " + seconds(manifest.duration) + " s, but its screen movie holds " +
                      seconds(media->duration) + " s");
    }
}

void checkRecordingTracks(const RecordingAssets& assets, bool usesCamera, bool usesSound, int maxTextureSize) {
    checkManifestAgainstMedia(assets);
    const auto& tracks = assets.manifest().tracks;
    if (tracks.screen) checkTrackName(tracks.screen->file, "screen");
    if (usesCamera && tracks.camera) checkTrackName(tracks.camera->file, "camera");
    if (usesSound && tracks.mic) checkTrackName(tracks.mic->file, "microphone");
    if (usesSound && tracks.system) checkTrackName(tracks.system->file, "system sound");
    checkRecordingSizes(assets, usesCamera, maxTextureSize);
}

void checkRecordingSizes(const RecordingAssets& assets, bool usesCamera, int maxTextureSize) {
    if (maxTextureSize <= 0) return;
    const auto& tracks = assets.manifest().tracks;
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

std::vector<std::string> unreadablePictures(const Project& project, const std::filesystem::path& package) {
    std::vector<std::string> sentences;
    const auto check = [&](const std::string& stored, const std::string& what, const std::string& instead) {
        const std::filesystem::path path = resolveAssetPath(stored, package);
        std::string problem;
        if (loadThumbnail(path, 16, &problem)) return;
        // The reader's own words repeat the path; the sentence names it once.
        const std::string repeated = "Cannot read \"" + path.string() + "\": ";
        if (problem.starts_with(repeated)) problem.erase(0, repeated.size());
        if (problem.empty()) problem = "not a picture this program reads";
        sentences.push_back("The " + what + " \"" + path.string() + "\" could not be read (" + problem + "), so " + instead +
                            ".");
    };
    const auto& background = project.look.background;
    if (background.kind == BackgroundKind::image && background.imagePath && !background.imagePath->empty())
        check(*background.imagePath, "background picture", "the standard background is drawn in its place");
    const auto& brand = project.brand;
    if (brand.watermarkEnabled && brand.watermarkPath && !brand.watermarkPath->empty())
        check(*brand.watermarkPath, "watermark picture", "the watermark is left out");
    return sentences;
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
