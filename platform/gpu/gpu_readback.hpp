#pragma once
// Reading a colour texture back without waiting for it: start() queues the copy into a
// buffer on the GPU's side and returns at once, so the caller can go on to the next frame
// while the GPU finishes this one; finish() waits for the copy and hands out the pixels.
// Used by one thread at a time.
#include <cstdint>

#include "platform/gpu/gpu_texture.hpp"

namespace qm::gpu {

class PendingReadback {
public:
    // A buffer for bgra8 textures of this size. Throws GpuError when the size is not
    // positive or the GPU refuses.
    PendingReadback(int width, int height);
    ~PendingReadback();
    PendingReadback(const PendingReadback&) = delete;
    PendingReadback& operator=(const PendingReadback&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Whether a copy was started and not yet finished.
    bool isPending() const { return fence_ != nullptr; }

    // Queues the copy of level 0 of `texture` (bgra8, this size; drawn into, not uploaded).
    // A copy still pending is dropped. Throws GpuError.
    void start(const Texture& texture);
    // Waits for the pending copy and writes it as top-down rows of B, G, R, A bytes, as
    // Texture::readPixels does. Throws GpuError, also when no copy is pending.
    void finish(void* out, int bytesPerRow);

private:
    void dropFence();
    int width_ = 0;
    int height_ = 0;
    std::uint32_t buffer_ = 0;
    void* fence_ = nullptr;  // the GL sync object marking the copy's end
};

}  // namespace qm::gpu
