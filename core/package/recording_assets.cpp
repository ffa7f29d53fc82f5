#include "core/package/recording_assets.hpp"

namespace qm {

RecordingAssets::RecordingAssets(ProjectPackage package)
    : package_(std::move(package)),
      manifest_(package_.loadManifest()),
      cursorLog_(package_.loadCursorLog()),
      keyEvents_(package_.loadKeyEvents()),
      flags_(package_.loadFlags()),
      cursorCatalog_(package_.loadCursorCatalog()) {}

std::optional<std::filesystem::path> RecordingAssets::urlForVideo(
    const std::optional<RecordingManifest::VideoTrack>& track) const {
    if (!track) return std::nullopt;
    return package_.trackURL(track->file);
}

std::optional<std::filesystem::path> RecordingAssets::urlForAudio(
    const std::optional<RecordingManifest::AudioTrack>& track) const {
    if (!track) return std::nullopt;
    return package_.trackURL(track->file);
}

bool RecordingAssets::hasCamera() const { return urlForVideo(manifest_.tracks.camera).has_value(); }

double RecordingAssets::cameraAspect() const {
    const auto& camera = manifest_.tracks.camera;
    if (!camera || !camera->width || !camera->height || *camera->height <= 0) return 16.0 / 9.0;
    return static_cast<double>(*camera->width) / static_cast<double>(*camera->height);
}

double RecordingAssets::cropAspect(const Rect2& crop) const {
    const double h = crop.height * manifest_.source.pixelSize.height;
    if (!(h > 0)) return 16.0 / 9.0;
    return crop.width * manifest_.source.pixelSize.width / h;
}

}  // namespace qm
