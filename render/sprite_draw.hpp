#pragma once
// Where the layer planners get their painted sprites, and the draw of one sprite. The
// compositor answers sprites from its caches; tests answer sprites of known sizes without
// a GPU.
#include <functional>
#include <optional>
#include <string>

#include "core/model/geometry.hpp"
#include "render/layer_draw.hpp"
#include "render/overlay_sprite_cache.hpp"
#include "render/text_sprite_cache.hpp"

namespace qm {

using OverlaySpriteSource = std::function<std::optional<OverlaySpriteCache::Sprite>(const OverlaySpriteCache::Kind&)>;
// A text's sprite: the text, its style, the font size and the widest it may be (0: any).
using TextSpriteSource =
    std::function<std::optional<TextSpriteCache::Sprite>(const std::string&, TextSpriteCache::Style, double, double)>;

// sprite_fs over `rect` (the whole sprite, stretched to the rectangle) at an opacity; the
// sprite's CPU picture goes with the draw when it has one.
LayerDraw spriteDraw(const std::shared_ptr<gpu::Texture>& texture, const Rect2& rect, double opacity, int W, int H,
                     const std::shared_ptr<const SpritePicture>& picture = nullptr);

}  // namespace qm
