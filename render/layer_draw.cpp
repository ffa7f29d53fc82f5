#include "render/layer_draw.hpp"

#include <algorithm>
#include <cmath>

#include "render/gpu_context.hpp"

namespace qm {

gpu::QuadRecord quadOf(const Rect2& rect, int W, int H) {
    return {static_cast<float>(rect.x),     static_cast<float>(rect.y), static_cast<float>(rect.width),
            static_cast<float>(rect.height), static_cast<float>(W),      static_cast<float>(H)};
}

std::optional<Rect2> clampedToCanvas(const Rect2& rect, int W, int H) {
    const double x0 = std::max(rect.x, 0.0), y0 = std::max(rect.y, 0.0);
    const double x1 = std::min(double(W), rect.x + rect.width);
    const double y1 = std::min(double(H), rect.y + rect.height);
    if (!(x1 > x0 && y1 > y0)) return std::nullopt;
    return Rect2{x0, y0, x1 - x0, y1 - y0};
}

bool overlapsStrictly(const Rect2& a, const Rect2& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Rect2 grown(const Rect2& rect, double margin) {
    return {rect.x - margin, rect.y - margin, rect.width + 2 * margin, rect.height + 2 * margin};
}

int spritePx(double value) {
    if (!std::isfinite(value) || std::abs(value) > 1e6) return 0;
    return static_cast<int>(std::lround(value));
}

void executeDraws(gpu::RenderPass& pass, const GpuContext& context, std::span<const LayerDraw> draws) {
    for (const LayerDraw& draw : draws) {
        const gpu::Program* program = context.pipeline(draw.pipeline, draw.variant);
        if (program == nullptr) continue;
        if (draw.textureCount >= 1 && !draw.texture0) continue;
        if (draw.textureCount >= 2 && !draw.texture1) continue;
        const gpu::Sampler& sampler =
            draw.sampler == LayerSampler::mipClamp ? context.mipClamp() : context.linearClamp();
        const void* record = draw.recordSize > 0 ? draw.record.data() : nullptr;
        switch (draw.textureCount) {
            case 0: pass.draw(*program, gpu::Blend::premultiplied, draw.quad, record, draw.recordSize); break;
            case 1:
                pass.draw(*program, gpu::Blend::premultiplied, draw.quad, record, draw.recordSize,
                          {{draw.texture0.get(), &sampler}});
                break;
            default:
                pass.draw(*program, gpu::Blend::premultiplied, draw.quad, record, draw.recordSize,
                          {{draw.texture0.get(), &sampler}, {draw.texture1.get(), &sampler}});
                break;
        }
    }
}

}  // namespace qm
