#include "platform/gpu/gpu_texture.hpp"

#include <algorithm>
#include <string>

#include "platform/gpu/gpu_device.hpp"
#include "platform/gpu/gpu_gl.hpp"

namespace qm::gpu {

namespace {

int mipCount(int width, int height) {
    int levels = 1;
    for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

GLenum transferFormat(PixelFormat format) { return format == PixelFormat::bgra8 ? GL_BGRA : GL_RED; }

}  // namespace

Texture::Texture(int width, int height, PixelFormat format, bool mipmapped)
    : width_(width), height_(height), levels_(mipmapped ? mipCount(width, height) : 1), format_(format) {
    constexpr int kLargest = 16384;
    if (width <= 0 || height <= 0 || width > kLargest || height > kLargest) {
        throw GpuError("Could not create a texture of " + std::to_string(width) + " by " + std::to_string(height) +
                       " pixels.");
    }
    detail::currentThread();
    glGetError();
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels_ - 1);
    const GLenum internal = format == PixelFormat::bgra8 ? GL_RGBA8 : GL_R8;
    int w = width, h = height;
    for (int level = 0; level < levels_; ++level) {
        detail::driverCall([&] {
            glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(internal), w, h, 0, transferFormat(format),
                         GL_UNSIGNED_BYTE, nullptr);
        });
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    try {
        detail::checkGlError("create a texture");
    } catch (...) {
        release();
        throw;
    }
}

Texture::~Texture() { release(); }

void Texture::release() {
    if (name_ == 0) return;
    try {
        detail::currentThread();
        GLuint name = name_;
        glDeleteTextures(1, &name);
    } catch (...) {
        // Without a context there is nothing left to free.
    }
    name_ = 0;
}

Texture::Texture(Texture&& other) noexcept
    : name_(std::exchange(other.name_, 0)),
      width_(other.width_),
      height_(other.height_),
      levels_(other.levels_),
      format_(other.format_),
      uploaded_(other.uploaded_) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        release();
        name_ = std::exchange(other.name_, 0);
        width_ = other.width_;
        height_ = other.height_;
        levels_ = other.levels_;
        format_ = other.format_;
        uploaded_ = other.uploaded_;
    }
    return *this;
}

void Texture::upload(const void* pixels, int bytesPerRow) {
    detail::currentThread();
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, bytesPerRow / bytesPerPixel());
    GLenum transfer = transferFormat(format_);
    if (format_ == PixelFormat::bgra8) {
        // Colour pixels are stored as they come, red and blue swapped back when sampled: a
        // plain copy, where reordering the bytes during the upload costs a software GPU five
        // times as long (and a hardware one nothing either way).
        transfer = GL_RGBA;
        if (!uploaded_) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
            uploaded_ = true;
        }
    }
    detail::driverCall([&] { glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, transfer, GL_UNSIGNED_BYTE, pixels); });
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    detail::checkGlError("upload pixels into a texture");
}

void Texture::replaceWithRGBA(const void* pixels, int bytesPerRow) {
    if (format_ != PixelFormat::bgra8 || uploaded_) throw GpuError("Only a colour texture that is drawn into takes RGBA rows.");
    detail::currentThread();
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, bytesPerRow / 4);
    detail::driverCall([&] { glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels); });
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    detail::checkGlError("replace the pixels of a texture");
}

void Texture::generateMipmaps() {
    if (levels_ <= 1) return;
    detail::currentThread();
    glBindTexture(GL_TEXTURE_2D, name_);
    detail::driverCall([] { glGenerateMipmap(GL_TEXTURE_2D); });
    glBindTexture(GL_TEXTURE_2D, 0);
    detail::checkGlError("generate mipmaps");
}

void Texture::readPixels(void* out, int bytesPerRow) const {
    detail::ThreadObjects& objects = detail::currentThread();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, objects.readFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name_, 0);
    glPixelStorei(GL_PACK_ROW_LENGTH, bytesPerRow / bytesPerPixel());
    // Uploaded colour pixels are stored in their own byte order.
    const GLenum transfer = uploaded_ && format_ == PixelFormat::bgra8 ? GL_RGBA : transferFormat(format_);
    detail::driverCall([&] { glReadPixels(0, 0, width_, height_, transfer, GL_UNSIGNED_BYTE, out); });
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    detail::checkGlError("read pixels back from a texture");
}

std::pair<int, int> Texture::levelSize(int level) const {
    detail::currentThread();
    glBindTexture(GL_TEXTURE_2D, name_);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, 0);
    return {w, h};
}

}  // namespace qm::gpu
