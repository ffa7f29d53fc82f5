#pragma once
// Caption lines and keystroke labels as textures: a text in one of four styles at a font
// size, painted on the CPU and uploaded; the 64 most recently made are kept.
#include <QImage>

#include <memory>
#include <optional>
#include <string>

#include "platform/gpu/gpu_texture.hpp"
#include "render/layer_draw.hpp"
#include "render/sprite_fifo.hpp"

namespace qm {

class GpuContext;

class TextSpriteCache {
public:
    struct Style {
        enum class Kind { captionHighlight, keycap, captionPill, captionPlain };
        Kind kind = Kind::captionPill;
        int activeWord = 0;  // only for captionHighlight: the highlighted word, from 0

        static Style captionHighlight(int activeWord) { return {Kind::captionHighlight, activeWord}; }
        static Style keycap() { return {Kind::keycap, 0}; }
        static Style captionPill() { return {Kind::captionPill, 0}; }
        static Style captionPlain() { return {Kind::captionPlain, 0}; }
        friend bool operator==(const Style&, const Style&) = default;
    };

    struct Sprite {
        std::shared_ptr<gpu::Texture> texture;
        double width = 0;   // pixels
        double height = 0;
        std::shared_ptr<const SpritePicture> picture;  // instead of the texture, for the CPU
    };

    static constexpr std::size_t defaultCapacity = 64;
    // What a sprite can show: this many UTF-16 characters of a line at most, and no more
    // than fit the largest picture the GPU takes; the rest of a longer line is left out.
    static constexpr std::size_t maxCharacters = 2000;
    static constexpr int largestSide = 16384;

    // The sprites are textures or, for the CPU, pictures (`target`).
    explicit TextSpriteCache(const GpuContext& context, std::size_t capacity = defaultCapacity,
                             SpriteTarget target = SpriteTarget::gpu);

    // The sprite of a text at a font size in pixels (rounded to whole pixels, halves away
    // from zero); none when it cannot be painted. Failures are remembered like sprites. With
    // a `maxWidth` (pixels, rounded like the size) a longer line keeps the characters that
    // fit, followed by an ellipsis, so the sprite is no wider.
    std::optional<Sprite> sprite(const std::string& text, Style style, double fontPx, double maxWidth = 0);

    // The picture of a sprite, painted on the CPU at a whole font size (and cut to
    // `maxWidth` when one is given); a null image when the line has no size.
    static QImage rasterize(const std::string& text, Style style, int fontPx, int maxWidth = 0);

    // How many sprites were painted so far (for checks).
    int paintCount() const { return paints_; }

private:
    struct Key {
        std::string text;
        Style style;
        long long fontPx = 0;
        long long maxWidth = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    const GpuContext& context_;
    SpriteTarget target_;
    SpriteFifo<Key, Sprite> cache_;
    int paints_ = 0;
};

}  // namespace qm
