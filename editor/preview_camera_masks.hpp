#pragma once
// The person masks of the preview's camera frames, for the camera cut-out. A mask is made on
// a worker; until it arrives the last mask made stands in, so drawing never waits for one.
// When the mask of the frame last asked for arrives, `arrived` runs on the main thread (the
// preview then draws again). maskFor() may be called from any thread, one call at a time.
#include <functional>
#include <memory>
#include <mutex>

#include "editor/editor_services.hpp"
#include "platform/media/pixel_buffer.hpp"

namespace qm {

class PreviewCameraMasks {
public:
    using Segment = std::function<std::shared_ptr<const PixelBuffer>(const PixelBuffer&)>;
    // `queue` absent: masks are made at once. `segment` is called on the queue's thread, one
    // call at a time.
    PreviewCameraMasks(Segment segment, std::shared_ptr<SerialQueue> queue, std::shared_ptr<EditorScheduler> scheduler,
                       std::function<void()> arrived);
    ~PreviewCameraMasks();
    PreviewCameraMasks(const PreviewCameraMasks&) = delete;
    PreviewCameraMasks& operator=(const PreviewCameraMasks&) = delete;

    // The mask to draw `camera` with: its own when made, else the last one made (none at first
    // or when no person was found).
    std::shared_ptr<const PixelBuffer> maskFor(const std::shared_ptr<const PixelBuffer>& camera);

private:
    // Both with mutex_ held. finish() says whether `arrived` is due.
    void start(std::shared_ptr<const PixelBuffer> camera);
    bool finish(const std::shared_ptr<const PixelBuffer>& camera, std::shared_ptr<const PixelBuffer> mask);

    Segment segment_;
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<EditorScheduler> scheduler_;
    std::function<void()> arrived_;
    std::mutex mutex_;  // guards what follows
    std::shared_ptr<const PixelBuffer> maskedFrame_, mask_;  // the last frame masked and its mask
    std::shared_ptr<const PixelBuffer> wanted_;              // the frame last asked for
    bool working_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
