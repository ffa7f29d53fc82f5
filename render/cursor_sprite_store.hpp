#pragma once
// The cursor images of one recording as mipmapped textures, made on first use and kept,
// and a built-in arrow for ids without an image.
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "core/package/cursor_catalog.hpp"
#include "core/model/geometry.hpp"
#include "platform/gpu/gpu_texture.hpp"
#include "render/layer_draw.hpp"

namespace qm {

class GpuContext;

struct CursorSprite {
    std::shared_ptr<gpu::Texture> texture;  // premultiplied, with a full mipmap chain
    Point2 hotspot;                          // the click point, points from the top-left
    Size2 pointSize;                         // drawn size at scale 1, points
    std::shared_ptr<const SpritePicture> picture;  // the same for the CPU, instead of the texture

    // The picture's width in pixels.
    int pixelWidth() const { return texture ? texture->width() : picture ? picture->width() : 0; }
};

class CursorSpriteStore {
public:
    // Indexes the catalog by id (the first entry of an id wins); nothing is loaded yet.
    // `directory` is the folder holding the entries' image files. The sprites are textures
    // or, for the CPU, pictures (`target`).
    CursorSpriteStore(const GpuContext& context, const CursorCatalog& catalog,
                      std::optional<std::filesystem::path> directory, SpriteTarget target = SpriteTarget::gpu);

    // The recorded image of `id`, or the built-in arrow when `forceBuiltin` is set or the id
    // has no usable image (unknown id, no folder, a file name that is not a plain name, an
    // unreadable file). A failed id is tried again on the next request. None only when even
    // the arrow could not be made.
    std::optional<CursorSprite> sprite(std::uint16_t id, bool forceBuiltin);

    // The arrow's picture: 336 × 336 pixels, 12 per point of its 28 × 28 point box.
    static QImage paintBuiltinArrow();
    static constexpr Point2 builtinHotspot{5, 3};
    static constexpr Size2 builtinPointSize{28, 28};

    // How many image files were read so far (for checks).
    int fileReads() const { return fileReads_; }

private:
    const std::optional<CursorSprite>& builtinArrow();
    // The sprite of a picture as this store makes them; none when it cannot be made.
    std::optional<CursorSprite> made(const QImage& image, Point2 hotspot, Size2 pointSize) const;

    const GpuContext& context_;
    std::map<std::uint16_t, CursorCatalog::Entry> catalog_;
    std::optional<std::filesystem::path> directory_;
    SpriteTarget target_;
    std::map<std::uint16_t, CursorSprite> loaded_;
    bool arrowMade_ = false;
    std::optional<CursorSprite> arrow_;
    int fileReads_ = 0;
};

}  // namespace qm
