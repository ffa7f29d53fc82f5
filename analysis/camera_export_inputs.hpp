#pragma once
// What an export takes from the camera analysis: the face track the camera bubble follows,
// and the person masks that cut the person out of the camera picture.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/model/project.hpp"
#include "platform/media/pixel_buffer.hpp"
#include "core/package/recording_assets.hpp"
#include "core/model/face_sample.hpp"

namespace qm {

// The face track of the package's camera when the project follows the face: the cached
// "faces.json" in the package's derived folder, analysed and cached first when missing.
// Empty without a camera, without face following, or when the camera cannot be analysed.
std::vector<FaceSample> faceTrackForExport(const RecordingAssets& assets, const Project& project);

using PersonMaskProvider = std::function<std::shared_ptr<const PixelBuffer>(const std::shared_ptr<const PixelBuffer>&)>;

// The person masks of one export or preview. When the first `probeFrames` camera frames in a row show
// nobody, it stops looking: the rest of the export then costs no more than one without the
// cut-out, and foundNobody() says so, for the caller to tell the user. A person found once
// keeps every later frame looked at. Called from one thread at a time.
class PersonMaskGate {
public:
    static constexpr int probeFrames = 60;
    using Segment = std::function<std::shared_ptr<const PixelBuffer>(const PixelBuffer&)>;
    explicit PersonMaskGate(Segment segment, int probe = probeFrames);

    std::shared_ptr<const PixelBuffer> maskFor(const std::shared_ptr<const PixelBuffer>& frame);
    std::shared_ptr<const PixelBuffer> maskFor(const PixelBuffer& frame);
    // A camera frame was shown, looked at or not (the preview looks only at the frames its
    // worker keeps up with): shown frames count towards the first `probe` too, so the preview
    // stops looking after as much camera as the export does. Callable from any thread.
    void frameShown() { ++shown_; }
    // A provider for the export engine that keeps this object alive.
    static PersonMaskProvider provider(std::shared_ptr<PersonMaskGate> masks);
    bool foundNobody() const { return gaveUp_; }
    // No frame looked at showed a person (also when fewer than `probe` were looked at, as in
    // a short export). Read once the frames have been looked at.
    bool sawNobody() const { return gaveUp_ || (looked_ > 0 && !found_); }

private:
    Segment segment_;
    int probe_;
    int looked_ = 0;
    std::atomic<int> shown_{0};
    bool found_ = false;
    std::atomic<bool> gaveUp_{false};
};

class PersonSegmenter;

// Frames from the first seconds of the package's camera movie, for a segmenter to learn where
// the picture moves (read when the lesson runs, on the caller's thread); none without a camera.
std::function<void(const std::function<void(const PixelBuffer&)>&)> cameraMovieLesson(
    std::shared_ptr<const RecordingAssets> assets);
// A segmenter that learns from the package's camera movie before its first mask.
std::shared_ptr<PersonSegmenter> cameraPersonSegmenter(bool accurate, std::shared_ptr<const RecordingAssets> assets);

// Masks from one accurate segmenter, for the length of one export; none when the project
// does not cut the person out.
std::shared_ptr<PersonMaskGate> personMasksForExport(const Project& project,
                                                     std::shared_ptr<const RecordingAssets> assets);

}  // namespace qm
