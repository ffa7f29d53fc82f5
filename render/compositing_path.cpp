// Where a frame's layers are drawn: on the GPU, or the first ones on the CPU.
#include <cstdlib>
#include <string_view>

#include "render/cpu_compositor.hpp"

namespace qm {

CompositingPath parseCompositingPath(std::string_view text) {
    if (text == "gpu") return CompositingPath::gpu;
    if (text == "cpu") return CompositingPath::cpu;
    return CompositingPath::automatic;
}

CompositingPath compositingPathFromEnvironment() {
    const char* value = std::getenv("QM_COMPOSITOR");
    return value ? parseCompositingPath(value) : CompositingPath::automatic;
}

bool isSoftwareRenderer(std::string_view renderer) {
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "lavapipe"}) {
        if (renderer.find(name) != std::string_view::npos) return true;
    }
    return false;
}

bool cpuCanDrawBase(const FramePlan& plan) {
    if (!plan.screenQuad) return false;
    if (!plan.activeMasks.empty() || plan.sample.lensAmount > 0.01f) return false;
    return plan.screenVariant >= 0 && plan.screenVariant <= screenMotionBlurVariant;
}

bool cpuPathPreferred(bool softwareGpu) { return softwareGpu; }

bool drawsBaseOnCpu(CompositingPath path, bool cpuPreferred, const FramePlan& plan) {
    switch (path) {
        case CompositingPath::gpu:
            return false;
        case CompositingPath::cpu:
            return cpuCanDrawBase(plan);
        case CompositingPath::automatic:
            return cpuPreferred && cpuCanDrawBase(plan);
    }
    return false;
}

}  // namespace qm
