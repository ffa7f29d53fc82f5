#include "platform/gpu/gpu_readback.hpp"

#include <cstring>
#include <string>

#include "platform/gpu/gpu_device.hpp"
#include "platform/gpu/gpu_gl.hpp"

namespace qm::gpu {

namespace {

constexpr int kLargest = 16384;

}  // namespace

PendingReadback::PendingReadback(int width, int height) : width_(width), height_(height) {
    if (width <= 0 || height <= 0 || width > kLargest || height > kLargest) {
        throw GpuError("Could not make a read-back buffer of " + std::to_string(width) + " by " + std::to_string(height) +
                       " pixels.");
    }
    detail::currentThread();
    glGetError();
    GLuint name = 0;
    glGenBuffers(1, &name);
    buffer_ = name;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, name);
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(width) * height * 4, nullptr, GL_STREAM_READ);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    try {
        detail::checkGlError("make a read-back buffer");
    } catch (...) {
        glDeleteBuffers(1, &name);
        buffer_ = 0;
        throw;
    }
}

PendingReadback::~PendingReadback() {
    try {
        detail::currentThread();
        dropFence();
        GLuint name = buffer_;
        if (name != 0) glDeleteBuffers(1, &name);
    } catch (...) {
        // Without a context there is nothing left to free.
    }
}

void PendingReadback::dropFence() {
    if (fence_ != nullptr) glDeleteSync(static_cast<GLsync>(fence_));
    fence_ = nullptr;
}

void PendingReadback::start(const Texture& texture) {
    if (texture.format() != PixelFormat::bgra8 || texture.isUploaded() || texture.width() != width_ ||
        texture.height() != height_) {
        throw GpuError("Could not read the frame back: the read-back buffer does not fit it.");
    }
    detail::ThreadObjects& objects = detail::currentThread();
    dropFence();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, objects.readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.handle(), 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    detail::driverCall([&] { glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, nullptr); });
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    detail::checkGlError("read pixels back from a texture");
    if (fence_ == nullptr) throw GpuError("Could not read the frame back.");
}

void PendingReadback::finish(void* out, int bytesPerRow) {
    if (fence_ == nullptr) throw GpuError("Could not read the frame back: nothing was started.");
    detail::currentThread();
    // Wait in steps of a second; a GPU that never finishes is an error, not a hang.
    GLenum status = GL_TIMEOUT_EXPIRED;
    for (int second = 0; second < 30 && status == GL_TIMEOUT_EXPIRED; ++second) {
        status = glClientWaitSync(static_cast<GLsync>(fence_), GL_SYNC_FLUSH_COMMANDS_BIT, 1'000'000'000);
    }
    dropFence();
    if (status != GL_ALREADY_SIGNALED && status != GL_CONDITION_SATISFIED) {
        throw GpuError("Could not read the frame back: the GPU did not finish it.");
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    const auto* mapped = static_cast<const std::uint8_t*>(
        glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(rowBytes * height_), GL_MAP_READ_BIT));
    if (mapped == nullptr) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        detail::checkGlError("read pixels back from a texture");
        throw GpuError("Could not read the frame back.");
    }
    auto* target = static_cast<std::uint8_t*>(out);
    if (static_cast<std::size_t>(bytesPerRow) == rowBytes) {
        std::memcpy(target, mapped, rowBytes * height_);
    } else {
        for (int y = 0; y < height_; ++y) {
            std::memcpy(target + static_cast<std::size_t>(y) * bytesPerRow, mapped + rowBytes * y, rowBytes);
        }
    }
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    detail::checkGlError("read pixels back from a texture");
}

}  // namespace qm::gpu
