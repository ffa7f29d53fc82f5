#include "analysis/person_segmenter.hpp"

#include <utility>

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
    if (frame.width < 8 || frame.height < 8 || frame.bytesPerRow < static_cast<std::size_t>(frame.width) * 4 ||
        frame.bytes.size() < frame.bytesPerRow * static_cast<std::size_t>(frame.height)) {
        return nullptr;
    }
    if (Lesson lesson = std::exchange(lesson_, {}))
        lesson([this](const PixelBuffer& shown) { motion_.observe(shown); });
    motion_.observe(frame);
    std::optional<ImageRect> face;
    std::optional<ImageRect> widest;
    if (detector_)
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
    if (face) return cutOutPerson(frame, *face, settings_);
    if (const auto region = motion_.personRegion()) return cutOutPersonWithin(frame, *region, settings_);
    return nullptr;
}

void PersonSegmenter::learnFirst(Lesson lesson) {
    std::lock_guard lock(lock_);
    lesson_ = std::move(lesson);
}

void PersonSegmenter::learn(const PixelBuffer& frame) {
    std::lock_guard lock(lock_);
    motion_.observe(frame);
}

}  // namespace qm
