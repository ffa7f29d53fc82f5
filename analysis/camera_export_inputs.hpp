#pragma once
// What an export takes from the camera analysis: the face track the camera bubble follows,
// and the person masks that cut the person out of the camera picture.
#include <functional>
#include <memory>
#include <vector>

#include "core/model/project.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "render/recording_assets.hpp"
#include "render/render_scene.hpp"

namespace qm {

// The face track of the package's camera when the project follows the face: the cached
// "faces.json" in the package's derived folder, analysed and cached first when missing.
// Empty without a camera, without face following, or when the camera cannot be analysed.
std::vector<FaceSample> faceTrackForExport(const RecordingAssets& assets, const Project& project);

using PersonMaskProvider = std::function<std::shared_ptr<const PixelBuffer>(const std::shared_ptr<const PixelBuffer>&)>;

// Masks from one accurate segmenter, for the length of one export; empty when the project
// does not cut the person out.
PersonMaskProvider personMasksForExport(const Project& project);

}  // namespace qm
