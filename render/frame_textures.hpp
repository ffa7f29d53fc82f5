#pragma once
// Decoded video frames as textures. Each slot (screen, camera, person mask) keeps one
// texture that frames are uploaded into; a frame that is the very picture uploaded last is
// not uploaded again, so an unchanged frame costs nothing.
#include <array>
#include <memory>

#include "platform/gpu/gpu_texture.hpp"
#include "platform/media/pixel_buffer.hpp"

namespace qm {

enum class FrameSlot { screen, camera, cameraMask };

class FrameTextures {
public:
    FrameTextures() = default;

    // The texture holding `frame`, uploaded into `slot` in `format` (bgra8 frames carry
    // four bytes per pixel, r8 masks one). Null when there is no frame or no texture could
    // be made. The texture stays valid until the next request for the same slot.
    std::shared_ptr<gpu::Texture> texture(const std::shared_ptr<const PixelBuffer>& frame, gpu::PixelFormat format,
                                          FrameSlot slot);

    // Lets go of every texture and remembered frame.
    void flush();

    // How many pictures were uploaded so far (for checks).
    int uploadCount() const { return uploads_; }

private:
    struct Slot {
        std::shared_ptr<gpu::Texture> texture;
        std::shared_ptr<const PixelBuffer> uploaded;
    };
    std::array<Slot, 3> slots_;
    int uploads_ = 0;
};

}  // namespace qm
