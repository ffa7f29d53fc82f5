#pragma once
// The blurred copy of the recording that blur masks show: the recording reduced to a
// quarter of its size, then blurred by a Gaussian in two separable passes, all on the GPU
// before the frame's own pass. The textures are kept while the copy's size stays the same.
#include <memory>

#include "platform/gpu/gpu_texture.hpp"
#include "render/overlay_records.hpp"

namespace qm {

class GpuContext;

// The taps of one blur direction for a sigma in pixels of the copy: at most 48 on each side,
// spread wider for large sigmas, which the blur's own smoothness hides.
GaussianRecord gaussianPass(double sigma, bool horizontal, int width, int height);

class MaskBlur {
public:
    // Makes the blurred copy of `recording` with `sigma` (pixels of the copy, at least 1).
    // Answers false, leaving no copy, when the textures cannot be made or drawn into.
    bool run(const GpuContext& context, const gpu::Texture& recording, double sigma);

    // The copy made by the last successful run; null before one or after a failure.
    const std::shared_ptr<gpu::Texture>& output() const { return output_; }
    double sigma() const { return sigma_; }

private:
    std::shared_ptr<gpu::Texture> source_;    // the quarter-size copy
    std::shared_ptr<gpu::Texture> between_;   // after the horizontal pass
    std::shared_ptr<gpu::Texture> finished_;  // after the vertical pass
    std::shared_ptr<gpu::Texture> output_;
    double sigma_ = 0;
};

}  // namespace qm
