#include "analysis/person_segmenter.hpp"

#include "platform/vision/face_detector.hpp"
#include "platform/vision/vision_error.hpp"

namespace qm {

namespace {

// Frames a face may go undetected and still be taken from the frames before.
constexpr int keptFaceFrames = 15;

}  // namespace

PersonSegmenter::PersonSegmenter(bool accurate) : quality_(accurate ? Quality::accurate : Quality::balanced) {
    settings_.iterations = accurate ? 3 : 1;
    try {
        detector_ = std::make_unique<FaceDetector>();
    } catch (const VisionUnavailableError&) {
        detector_.reset();
    }
}

PersonSegmenter::~PersonSegmenter() = default;

std::shared_ptr<const PixelBuffer> PersonSegmenter::maskForFrame(const PixelBuffer& frame) {
    std::lock_guard lock(lock_);
    if (!detector_ || frame.width < 8 || frame.height < 8 ||
        frame.bytesPerRow < static_cast<std::size_t>(frame.width) * 4 ||
        frame.bytes.size() < frame.bytesPerRow * static_cast<std::size_t>(frame.height)) {
        return nullptr;
    }
    std::optional<ImageRect> face;
    std::optional<ImageRect> widest;
    for (const ImageRect& f : detector_->detect(frame)) {
        if (!widest || f.width > widest->width) widest = f;
    }
    if (widest) {
        face = widest;
        lastFace_ = widest;
        missedFrames_ = 0;
    } else if (lastFace_ && ++missedFrames_ <= keptFaceFrames) {
        face = lastFace_;
    } else {
        lastFace_.reset();
    }
    if (!face) return nullptr;
    return cutOutPerson(frame, *face, settings_);
}

}  // namespace qm
