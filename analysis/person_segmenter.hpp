#pragma once
// Turns camera frames into masks of the person in them, for cutting the person out of the
// camera picture. The live preview keeps one at balanced quality; an export makes its own at
// accurate quality. One segmenter serves one video's frames in order, one call at a time.
// The person is found by their face or, without a face to find (turned away, too small, a
// drawn one), by where the camera's picture moves against its still background: a segmenter
// learns that from every frame it is given, and from frames shown to it with learn().
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/media/pixel_buffer.hpp"
#include "platform/vision/camera_motion.hpp"
#include "platform/vision/person_cutout.hpp"
#include "platform/vision/vision_rect.hpp"

namespace qm {

class FaceDetector;

class PersonSegmenter {
public:
    enum class Quality { accurate = 0, balanced = 1 };

    // Never fails: without face detection installed only movement finds the person.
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
    // Learns where the picture moves from a frame of the same camera, making no mask.
    void learn(const PixelBuffer& frame);
    // Frames of the camera shown to the segmenter before its first mask (each through the
    // function it is handed), so that the first masks already know where the picture moves.
    using Lesson = std::function<void(const std::function<void(const PixelBuffer&)>& show)>;
    void learnFirst(Lesson lesson);

private:
    std::mutex lock_;
    Quality quality_;
    PersonCutoutSettings settings_;
    std::unique_ptr<FaceDetector> detector_;
    // The last face seen, kept for a few frames when the detector briefly misses it, so the
    // cut-out does not flicker along one video.
    std::optional<ImageRect> lastFace_;
    int missedFrames_ = 0;
    CameraMotion motion_;
    Lesson lesson_;
};

}  // namespace qm
