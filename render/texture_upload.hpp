#pragma once
// CPU-painted pictures (sprites, cursor images, backgrounds) become GPU textures here.
#include <QImage>

#include <memory>

#include "platform/gpu/gpu_texture.hpp"

namespace qm {

// A bgra8 texture of the image's size holding its premultiplied pixels, with a generated
// mipmap chain when asked. Null when the image is empty or the GPU refuses.
std::shared_ptr<gpu::Texture> makeTexture(const QImage& image, bool mipmapped = false);

// A texture's pixels as a premultiplied ARGB32 image (for still frames and checks); a null
// image when reading fails.
QImage readTexture(const gpu::Texture& texture);

}  // namespace qm
