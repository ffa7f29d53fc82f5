#include "render/sprite_draw.hpp"

#include "render/overlay_records.hpp"

namespace qm {

LayerDraw spriteDraw(const std::shared_ptr<gpu::Texture>& texture, const Rect2& rect, double opacity, int W, int H,
                     const std::shared_ptr<const SpritePicture>& picture) {
    LayerDraw draw;
    draw.pipeline = "sprite_fs";
    draw.quad = quadOf(rect, W, H);
    draw.setRecord(SpriteRecord{static_cast<float>(opacity)});
    draw.texture0 = texture;
    draw.picture0 = picture;
    draw.textureCount = 1;
    return draw;
}

}  // namespace qm
