#pragma once
// CPU-painted pictures (sprites, cursor images, backgrounds) become GPU textures here.
#include <QImage>

#include <array>
#include <cstdint>
#include <memory>

#include "platform/gpu/gpu_texture.hpp"

namespace qm {

// A bgra8 texture of the image's size holding its premultiplied pixels, with a generated
// mipmap chain when asked. Null when the image is empty or the GPU refuses.
std::shared_ptr<gpu::Texture> makeTexture(const QImage& image, bool mipmapped = false);

// A side × side bgra8 texture of one premultiplied colour, given as its B, G, R, A
// bytes. Null when the GPU refuses.
std::shared_ptr<gpu::Texture> solidTexture(const std::array<std::uint8_t, 4>& bgra, int side);

// A texture's pixels as a premultiplied ARGB32 image (for still frames and checks); a null
// image when reading fails.
QImage readTexture(const gpu::Texture& texture);

}  // namespace qm
