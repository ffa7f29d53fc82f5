#include "render/frame_textures.hpp"

#include "platform/gpu/gpu_device.hpp"

namespace qm {

std::shared_ptr<gpu::Texture> FrameTextures::texture(const std::shared_ptr<const PixelBuffer>& frame,
                                                     gpu::PixelFormat format, FrameSlot slot) {
    if (!frame || frame->width <= 0 || frame->height <= 0) return nullptr;
    const int bytesPerPixel = format == gpu::PixelFormat::bgra8 ? 4 : 1;
    const std::size_t rowBytes = static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(bytesPerPixel);
    if (frame->bytesPerRow < rowBytes || frame->bytes.size() < frame->bytesPerRow * static_cast<std::size_t>(frame->height)) {
        return nullptr;
    }
    Slot& held = slots_[static_cast<std::size_t>(slot)];
    if (held.texture && held.uploaded == frame && held.texture->format() == format) return held.texture;
    try {
        if (!held.texture || held.texture->width() != frame->width || held.texture->height() != frame->height ||
            held.texture->format() != format || held.texture.use_count() > 1) {
            // A texture still held by someone else is left to them; uploads go to a new one.
            held.texture = std::make_shared<gpu::Texture>(frame->width, frame->height, format);
        }
        held.texture->upload(frame->bytes.data(), static_cast<int>(frame->bytesPerRow));
    } catch (const gpu::GpuError&) {
        held = {};
        return nullptr;
    }
    held.uploaded = frame;
    ++uploads_;
    return held.texture;
}

void FrameTextures::flush() { slots_ = {}; }

}  // namespace qm
