#include "render/texture_upload.hpp"

#include <vector>

#include "platform/gpu/gpu_device.hpp"

namespace qm {

std::shared_ptr<gpu::Texture> makeTexture(const QImage& image, bool mipmapped) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return nullptr;
    // In memory, premultiplied ARGB32 is B, G, R, A on little-endian machines: the texture's
    // transfer order.
    const QImage pixels = image.format() == QImage::Format_ARGB32_Premultiplied
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    try {
        auto texture = std::make_shared<gpu::Texture>(pixels.width(), pixels.height(), gpu::PixelFormat::bgra8, mipmapped);
        texture->upload(pixels.constBits(), static_cast<int>(pixels.bytesPerLine()));
        if (mipmapped) texture->generateMipmaps();
        return texture;
    } catch (const gpu::GpuError&) {
        return nullptr;
    }
}

std::shared_ptr<gpu::Texture> solidTexture(const std::array<std::uint8_t, 4>& bgra, int side) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
    for (int i = 0; i < side * side; ++i) pixels.insert(pixels.end(), bgra.begin(), bgra.end());
    try {
        auto texture = std::make_shared<gpu::Texture>(side, side, gpu::PixelFormat::bgra8);
        texture->upload(pixels.data(), side * 4);
        return texture;
    } catch (const gpu::GpuError&) {
        return nullptr;
    }
}

QImage readTexture(const gpu::Texture& texture) {
    if (texture.format() != gpu::PixelFormat::bgra8) return {};
    QImage image(texture.width(), texture.height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    try {
        texture.readPixels(image.bits(), static_cast<int>(image.bytesPerLine()));
    } catch (const gpu::GpuError&) {
        return {};
    }
    return image;
}

}  // namespace qm
