#include "render/mask_blur.hpp"

#include <algorithm>
#include <cmath>

#include "core/model/log.hpp"
#include "platform/gpu/gpu_device.hpp"
#include "platform/gpu/gpu_render_pass.hpp"
#include "render/gpu_context.hpp"
#include "render/mask_layer.hpp"

namespace qm {

namespace {

constexpr int maxTaps = 48;

}  // namespace

GaussianRecord gaussianPass(double sigma, bool horizontal, int width, int height) {
    sigma = std::isfinite(sigma) ? std::clamp(sigma, 1.0, 4096.0) : 1.0;
    const double reach = std::ceil(3 * sigma);
    const double stride = std::max(1.0, reach / maxTaps);
    GaussianRecord record{};
    record.step[0] = horizontal ? static_cast<float>(stride / std::max(width, 1)) : 0.0f;
    record.step[1] = horizontal ? 0.0f : static_cast<float>(stride / std::max(height, 1));
    record.sigma = static_cast<float>(sigma / stride);
    record.radius = static_cast<std::int32_t>(std::min(double(maxTaps), std::ceil(reach / stride)));
    return record;
}

bool MaskBlur::run(const GpuContext& context, const gpu::Texture& recording, double sigma) {
    output_ = nullptr;
    const gpu::Program* copy = context.opaquePipeline("copy_fs");
    const gpu::Program* gaussian = context.opaquePipeline("gaussian_fs");
    if (copy == nullptr || gaussian == nullptr) return false;
    const int w = blurCopySide(recording.width());
    const int h = blurCopySide(recording.height());
    try {
        if (!source_ || source_->width() != w || source_->height() != h) {
            source_.reset();
            between_.reset();
            finished_.reset();
            source_ = std::make_shared<gpu::Texture>(w, h, gpu::PixelFormat::bgra8);
            between_ = std::make_shared<gpu::Texture>(w, h, gpu::PixelFormat::bgra8);
            finished_ = std::make_shared<gpu::Texture>(w, h, gpu::PixelFormat::bgra8);
        }
        const gpu::QuadRecord quad{0, 0, float(w), float(h), float(w), float(h)};
        {
            gpu::RenderPass pass(*source_, std::nullopt);
            pass.draw(*copy, gpu::Blend::replace, quad, nullptr, 0, {{&recording, &context.linearClamp()}});
        }
        sigma_ = std::max(sigma, 1.0);
        const GaussianRecord across = gaussianPass(sigma_, true, w, h);
        const GaussianRecord down = gaussianPass(sigma_, false, w, h);
        {
            gpu::RenderPass pass(*between_, std::nullopt);
            pass.draw(*gaussian, gpu::Blend::replace, quad, &across, sizeof across,
                      {{source_.get(), &context.linearClamp()}});
        }
        {
            gpu::RenderPass pass(*finished_, std::nullopt);
            pass.draw(*gaussian, gpu::Blend::replace, quad, &down, sizeof down,
                      {{between_.get(), &context.linearClamp()}});
        }
    } catch (const gpu::GpuError& error) {
        source_.reset();
        between_.reset();
        finished_.reset();
        logWarning("render", std::string("The blur masks' copy could not be made: ") + error.what());
        return false;
    }
    output_ = finished_;
    return true;
}

}  // namespace qm
