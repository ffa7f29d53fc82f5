#pragma once
// One draw of a layer over the recording, described without touching the GPU: the fragment
// entry point, the quad, the fragment record and the textures. The layer planners
// (masks, callouts, rings, cursor, camera, text, brand) answer lists of these; the
// compositor executes them in order (`executeDraws`), the CPU executes those it can
// (render/cpu_draws.hpp), and tests read them.
#include <QImage>

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/model/geometry.hpp"
#include "platform/gpu/gpu_render_pass.hpp"
#include "platform/gpu/gpu_texture.hpp"

namespace qm {

class GpuContext;

enum class LayerSampler { linearClamp, mipClamp };

// A sprite's picture kept beside its texture for the CPU: premultiplied ARGB32 levels, the
// picture itself first and, for a mipmapped sprite, every smaller level down to 1 × 1 as the
// GPU makes them (see spritePictureOf in render/cpu_draws.hpp).
struct SpritePicture {
    std::vector<QImage> levels;

    int width() const { return levels.empty() ? 0 : levels.front().width(); }
    int height() const { return levels.empty() ? 0 : levels.front().height(); }
};

// What the sprite caches make of the pictures they paint: textures for the GPU, or the
// pictures themselves (mipmapped where the texture would be) for the CPU, which then needs no
// GPU at all.
enum class SpriteTarget { gpu, cpu };

struct LayerDraw {
    static constexpr std::size_t maxRecordSize = 80;

    std::string_view pipeline;  // fragment entry point; always a string literal
    int variant = 0;
    gpu::QuadRecord quad{};
    std::array<std::byte, maxRecordSize> record{};
    std::size_t recordSize = 0;
    // The textures of slots 0 and 1 and how many the entry point reads; a draw missing one
    // of them is skipped.
    std::shared_ptr<gpu::Texture> texture0;
    std::shared_ptr<gpu::Texture> texture1;
    int textureCount = 0;
    LayerSampler sampler = LayerSampler::linearClamp;
    // The picture of texture 0 for the CPU, when the planner was given one.
    std::shared_ptr<const SpritePicture> picture0;

    template <class Record>
    void setRecord(const Record& value) {
        static_assert(std::is_trivially_copyable_v<Record> && sizeof(Record) <= maxRecordSize);
        std::memcpy(record.data(), &value, sizeof(Record));
        recordSize = sizeof(Record);
    }
    template <class Record>
    Record recordAs() const {
        static_assert(std::is_trivially_copyable_v<Record> && sizeof(Record) <= maxRecordSize);
        Record value{};
        std::memcpy(&value, record.data(), sizeof(Record));
        return value;
    }

    // The quad's rectangle in canvas pixels.
    Rect2 quadRect() const { return {quad.originX, quad.originY, quad.width, quad.height}; }
};

// A quad covering `rect` on a W × H canvas, as it is (sprites keep their whole picture;
// the GPU drops what lies outside the canvas).
gpu::QuadRecord quadOf(const Rect2& rect, int W, int H);

// `rect` limited to the canvas; none when nothing of it is left in either axis.
std::optional<Rect2> clampedToCanvas(const Rect2& rect, int W, int H);

// Strict overlap: the two rectangles share an area on both axes.
bool overlapsStrictly(const Rect2& a, const Rect2& b);

// `rect` grown by `margin` on every side.
Rect2 grown(const Rect2& rect, double margin);

// Pixel sizes handed to the sprite caches: rounded to the nearest integer, halves away from
// zero; 0 for values that are not finite or do not fit.
int spritePx(double value);

// Draws every entry in order into `pass` with the context's blended programs. A draw whose
// program is missing, or which lacks a texture it reads, is left out.
void executeDraws(gpu::RenderPass& pass, const GpuContext& context, std::span<const LayerDraw> draws);

}  // namespace qm
