#include "editor/preview_camera_masks.hpp"

#include <utility>

namespace qm {

PreviewCameraMasks::PreviewCameraMasks(Segment segment, std::shared_ptr<SerialQueue> queue,
                                       std::shared_ptr<EditorScheduler> scheduler, std::function<void()> arrived)
    : segment_(std::move(segment)),
      queue_(std::move(queue)),
      scheduler_(std::move(scheduler)),
      arrived_(std::move(arrived)) {}

PreviewCameraMasks::~PreviewCameraMasks() { *alive_ = false; }

std::shared_ptr<const PixelBuffer> PreviewCameraMasks::maskFor(const std::shared_ptr<const PixelBuffer>& camera) {
    if (!camera) return nullptr;
    std::lock_guard lock(mutex_);
    if (camera == maskedFrame_) return mask_;
    wanted_ = camera;
    if (!working_) start(camera);
    return mask_;  // its own when made at once, else the last one made
}

void PreviewCameraMasks::start(std::shared_ptr<const PixelBuffer> camera) {
    if (!queue_ || !scheduler_) {
        finish(camera, segment_(*camera));
        return;
    }
    working_ = true;
    std::weak_ptr<bool> alive = alive_;
    queue_->submit([this, alive, camera, segment = segment_, scheduler = scheduler_] {
        std::shared_ptr<const PixelBuffer> mask;
        try {
            mask = segment(*camera);
        } catch (const std::exception&) {
            // Drawn without a mask, as when nobody is found.
        }
        scheduler->post([this, alive, camera, mask] {
            if (!alive.lock()) return;
            bool arrived = false;
            {
                std::lock_guard lock(mutex_);
                working_ = false;
                arrived = finish(camera, mask);
            }
            if (arrived && arrived_) arrived_();
        });
    });
}

bool PreviewCameraMasks::finish(const std::shared_ptr<const PixelBuffer>& camera,
                                std::shared_ptr<const PixelBuffer> mask) {
    maskedFrame_ = camera;
    mask_ = std::move(mask);
    if (wanted_ && wanted_ != camera && queue_) {
        start(wanted_);  // the preview moved on meanwhile: mask the frame it shows now
        return false;
    }
    return queue_ != nullptr;
}

}  // namespace qm
