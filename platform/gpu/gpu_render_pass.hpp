#pragma once
// Drawing into a texture: one pass binds the target, clears it and draws quads.
//
// Every draw is one quad: a triangle strip of four vertices generated in the vertex shader,
// placed by the 32-byte quad record (origin, size and the canvas size in target pixels,
// origin top-left, y downwards), with an optional fragment record and up to two textures.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>

namespace qm::gpu {

class Texture;
class Program;
class Sampler;

struct QuadRecord {
    float originX = 0;
    float originY = 0;
    float width = 0;
    float height = 0;
    float canvasWidth = 0;
    float canvasHeight = 0;
    float padding[2] = {0, 0};
};
static_assert(sizeof(QuadRecord) == 32);

enum class Blend {
    premultiplied,  // source + destination × (1 − source alpha), for colour and alpha
    replace,        // the fragment replaces the target
};

struct TextureBinding {
    const Texture* texture = nullptr;
    const Sampler* sampler = nullptr;
};

class RenderPass {
public:
    // Binds `target` (bgra8) and sets the viewport to it; clears it to `clearColor`
    // (r, g, b, a) when one is given, else keeps its contents. Throws GpuError when the
    // target cannot be drawn into.
    RenderPass(Texture& target, std::optional<std::array<float, 4>> clearColor);
    ~RenderPass();
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;

    // Limits drawing to a rectangle in target pixels (top-left origin); `resetScissor`
    // lifts the limit.
    void setScissor(int x, int y, int width, int height);
    void resetScissor();

    // Draws one quad. `record` (may be null) is copied into the `Record` block; its size is
    // padded to a multiple of 16 bytes. Textures go to slots 0 and 1 in order.
    void draw(const Program& program, Blend blend, const QuadRecord& quad, const void* record,
              std::size_t recordSize, std::initializer_list<TextureBinding> textures = {});

private:
    Texture& target_;
};

}  // namespace qm::gpu
