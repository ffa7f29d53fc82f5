#pragma once
// Turns camera frames into masks of the person in them, for cutting the person out of the
// camera picture. The live preview keeps one at balanced quality; an export makes its own at
// accurate quality. One segmenter serves one video's frames in order, one call at a time.
#include <memory>
#include <mutex>
#include <optional>

#include "platform/media/pixel_buffer.hpp"
#include "platform/vision/person_cutout.hpp"
#include "platform/vision/vision_rect.hpp"

namespace qm {

class FaceDetector;

class PersonSegmenter {
public:
    enum class Quality { accurate = 0, balanced = 1 };

    // Never fails: without face detection installed every mask is none.
    explicit PersonSegmenter(bool accurate);
    ~PersonSegmenter();
    PersonSegmenter(const PersonSegmenter&) = delete;
    PersonSegmenter& operator=(const PersonSegmenter&) = delete;

    Quality quality() const { return quality_; }
    const PersonCutoutSettings& settings() const { return settings_; }

    // The person mask of a BGRA camera frame: one byte per pixel (255 person, 0 background),
    // the frame's size. None when no person was found or the frame cannot be used; the
    // caller then draws the frame without a mask. Callable from any thread; calls on one
    // segmenter run one at a time.
    std::shared_ptr<const PixelBuffer> maskForFrame(const PixelBuffer& frame);

private:
    std::mutex lock_;
    Quality quality_;
    PersonCutoutSettings settings_;
    std::unique_ptr<FaceDetector> detector_;
    // The last face seen, kept for a few frames when the detector briefly misses it, so the
    // cut-out does not flicker along one video.
    std::optional<ImageRect> lastFace_;
    int missedFrames_ = 0;
};

}  // namespace qm
