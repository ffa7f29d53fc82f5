#include "export/gpu_on_demand.hpp"

#include "core/export/export_error.hpp"
#include "render/gpu_context.hpp"
#include "render/render_error.hpp"

namespace qm {

ExportError gpuStepFailed(const std::string& reason) {
    return ExportError::writerFailed(gpu::Device::outOfMemory() ? gpuOutOfMemoryInExport : reason);
}

GpuOnDemand::GpuOnDemand(Check check)
    : GpuOnDemand(
          []() -> const GpuContext* {
              if (const GpuContext* context = GpuContext::shared()) return context;
              // A device whose shaders failed is no missing GPU: the export says what failed.
              if (const auto failure = GpuContext::sharedFailure(); failure && !failure->noDevice)
                  throw ExportError::writerFailed(failure->message);
              return nullptr;
          },
          std::move(check)) {}

GpuOnDemand::GpuOnDemand(Maker make, Check check) : state_(std::make_shared<State>()) {
    state_->make = std::move(make);
    state_->check = std::move(check);
}

const GpuContext& GpuOnDemand::operator*() const {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (!s.asked) {
        s.asked = true;
        try {
            s.context = s.make();
            if (s.context == nullptr) throw ExportError::gpuUnavailable();
            if (s.check) s.check(*s.context);
        } catch (...) {
            s.error = std::current_exception();
        }
    }
    if (s.error) std::rethrow_exception(s.error);
    return *s.context;
}

bool GpuOnDemand::asked() const {
    std::lock_guard lock(state_->mutex);
    return state_->asked;
}

}  // namespace qm
