#pragma once
// The GPU context of one export, made when a stage first asks for it. Opening the GPU loads
// its driver (with a software GPU, a whole shader compiler) and builds every shader
// program, so an export whose frames are all drawn on the CPU should never open it.
// Copies share one state; any thread may ask, and the context is made once for all of them.
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qm {

class ExportError;
class GpuContext;

// The error of an export's GPU step that failed with `reason`: the sentence that the GPU ran
// out of memory when it did, else "Export failed: " with the reason.
ExportError gpuStepFailed(const std::string& reason);

class GpuOnDemand {
public:
    // Makes the context; null when it cannot be made.
    using Maker = std::function<const GpuContext*()>;
    // Runs once on the context just made, before any stage gets it; what it throws is what
    // every stage asking for the context gets from then on.
    using Check = std::function<void(const GpuContext&)>;

    // The process's shared context, checked by `check` (when given) once made.
    explicit GpuOnDemand(Check check = {});
    GpuOnDemand(Maker make, Check check);

    // The context, made on the first call. Throws ExportError::gpuUnavailable() when it cannot
    // be made, or what the check threw; the same on every later call.
    const GpuContext& operator*() const;
    const GpuContext* operator->() const { return &**this; }

    // Whether a stage has asked for the context (and so the GPU was opened for it).
    bool asked() const;

private:
    struct State {
        Maker make;
        Check check;
        std::mutex mutex;
        bool asked = false;
        const GpuContext* context = nullptr;
        std::exception_ptr error;
    };
    std::shared_ptr<State> state_;
};

}  // namespace qm
