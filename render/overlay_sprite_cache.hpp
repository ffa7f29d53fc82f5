#pragma once
// Callout and brand elements as textures: numbered badges, labels, arrows, titles, lower
// thirds and images, each painted once on the CPU for everything that changes its look and
// kept among the 48 most recently made.
#include <QImage>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/model/brand_settings.hpp"
#include "core/model/geometry.hpp"
#include "platform/gpu/gpu_texture.hpp"
#include "render/layer_draw.hpp"
#include "render/sprite_fifo.hpp"

namespace qm {

class GpuContext;

class OverlaySpriteCache {
public:
    // The corner an arrow comes from; it points to the opposite one.
    enum class ArrowFrom { upperLeft, upperRight, lowerLeft, lowerRight };

    struct Badge {
        int number = 0;
        RGBA color;
        int px = 0;
        friend bool operator==(const Badge&, const Badge&) = default;
    };
    struct Label {
        std::string text;
        RGBA color;
        int px = 0;
        BrandFont font = BrandFont::system;
        friend bool operator==(const Label&, const Label&) = default;
    };
    struct Arrow {
        ArrowFrom from = ArrowFrom::lowerRight;
        RGBA color;
        int px = 0;
        friend bool operator==(const Arrow&, const Arrow&) = default;
    };
    struct Title {
        std::string text;
        std::string subtitle;
        int px = 0;
        BrandFont font = BrandFont::system;
        int maxWidth = 0;
        friend bool operator==(const Title&, const Title&) = default;
    };
    struct LowerThird {
        std::string name;
        std::string title;
        RGBA color;
        int px = 0;
        BrandFont font = BrandFont::system;
        friend bool operator==(const LowerThird&, const LowerThird&) = default;
    };
    struct Image {
        std::string path;
        double modified = 0;  // the file's modification time; a changed file is a new key
        int maxPx = 0;
        friend bool operator==(const Image&, const Image&) = default;
    };
    using Kind = std::variant<Badge, Label, Arrow, Title, LowerThird, Image>;

    struct Sprite {
        std::shared_ptr<gpu::Texture> texture;
        double width = 0;  // pixels
        double height = 0;
        std::shared_ptr<const SpritePicture> picture;  // instead of the texture, for the CPU
    };

    static constexpr std::size_t defaultCapacity = 48;

    // The sprites are textures or, for the CPU, pictures (`target`).
    explicit OverlaySpriteCache(const GpuContext& context, std::size_t capacity = defaultCapacity,
                                SpriteTarget target = SpriteTarget::gpu);

    // The sprite of a kind; none when it cannot be painted (an unreadable image, no texture).
    std::optional<Sprite> sprite(const Kind& kind);

    // The picture of a kind, painted on the CPU; a null image when it cannot be made.
    static QImage paint(const Kind& kind);

    int paintCount() const { return paints_; }

private:
    const GpuContext& context_;
    SpriteTarget target_;
    SpriteFifo<Kind, Sprite> cache_;
    int paints_ = 0;
};

}  // namespace qm
