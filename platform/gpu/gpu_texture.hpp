#pragma once
// A 2-D texture in the shared group: 8-bit BGRA with premultiplied alpha (frames, sprites,
// render targets) or one 8-bit channel (person masks). Rows are top-down everywhere: the
// first row uploaded, drawn or read back is the top of the picture.
#include <cstdint>
#include <utility>

namespace qm::gpu {

enum class PixelFormat { bgra8, r8 };

class Texture {
public:
    // Makes a texture with undefined contents. With `mipmapped` it carries the full chain
    // down to 1 x 1. Throws GpuError when the size is not positive or the GPU refuses.
    Texture(int width, int height, PixelFormat format, bool mipmapped = false);
    ~Texture();
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    int mipLevelCount() const { return levels_; }
    int bytesPerPixel() const { return format_ == PixelFormat::bgra8 ? 4 : 1; }

    // Replaces level 0 with top-down rows: B, G, R, A bytes per pixel for bgra8 (QImage's
    // ARGB32_Premultiplied in memory), one byte for r8. `bytesPerRow` may exceed the width.
    // A colour texture filled this way is for sampling and reading back, never drawn into.
    void upload(const void* pixels, int bytesPerRow);
    // Replaces level 0 of a colour texture that is drawn into with top-down rows of R, G, B, A
    // bytes (premultiplied), a plain copy for any GPU; the texture stays a target to draw over.
    void replaceWithRGBA(const void* pixels, int bytesPerRow);
    // Whether pixels were uploaded into this texture.
    bool isUploaded() const { return uploaded_; }
    // Fills every smaller level from level 0.
    void generateMipmaps();
    // Copies level 0 into top-down rows in the same byte order as `upload`. Waits for the GPU.
    void readPixels(void* out, int bytesPerRow) const;
    // The size GL reports for a mip level, for checks.
    std::pair<int, int> levelSize(int level) const;

    // The GL name; only the GPU service uses it.
    std::uint32_t handle() const { return name_; }

private:
    void release();
    std::uint32_t name_ = 0;
    int width_ = 0;
    int height_ = 0;
    int levels_ = 1;
    PixelFormat format_ = PixelFormat::bgra8;
    bool uploaded_ = false;
};

}  // namespace qm::gpu
