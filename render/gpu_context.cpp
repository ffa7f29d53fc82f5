#include "render/gpu_context.hpp"

#include <algorithm>
#include <mutex>

#include "core/package/file_io.hpp"
#include "core/model/log.hpp"
#include "render/render_error.hpp"
#include "render/shader_library.hpp"

namespace qm {

namespace {

struct SharedState {
    GpuContext* context = nullptr;
    std::optional<GpuContext::Failure> failure;
};

const SharedState& sharedState() {
    static SharedState state;
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            // Never released: the context lives for the whole run.
            state.context = GpuContext::make().release();
        } catch (const RenderError& error) {
            state.failure = GpuContext::Failure{error.kind == RenderError::Kind::noGpuDevice, error.what()};
        } catch (const std::exception& error) {
            state.failure = GpuContext::Failure{false, error.what()};
        }
        if (state.failure) logError("render", "The GPU context could not be made: " + state.failure->message);
    });
    return state;
}

}  // namespace

GpuContext* GpuContext::shared() { return sharedState().context; }

std::optional<GpuContext::Failure> GpuContext::sharedFailure() { return sharedState().failure; }

std::unique_ptr<GpuContext> GpuContext::make() { return make(shader_library::defaultShaderFile()); }

std::unique_ptr<GpuContext> GpuContext::make(const std::filesystem::path& shaderFile) {
    // The device first: without one there is no point in looking for shaders.
    try {
        gpu::Device::shared();
    } catch (const gpu::GpuError&) {
        throw RenderError::noGpuDevice();
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(shaderFile, error)) {
        throw RenderError::pipeline(std::string(shader_library::fileName) + " is missing from the shaders folder " +
                                    shaderFile.parent_path().string());
    }
    return makeFromSource(readWholeFile(shaderFile));
}

std::unique_ptr<GpuContext> GpuContext::makeFromSource(std::string_view library) {
    std::unique_ptr<GpuContext> context(new GpuContext());
    try {
        context->device_ = &gpu::Device::shared();
    } catch (const gpu::GpuError&) {
        throw RenderError::noGpuDevice();
    }
    context->library_ = std::string(library);
    try {
        context->linearClamp_ = std::make_unique<gpu::Sampler>(gpu::SamplerFilter::linear);
        context->mipClamp_ = std::make_unique<gpu::Sampler>(gpu::SamplerFilter::linearMipmap);
    } catch (const gpu::GpuError&) {
        throw RenderError::pipeline("sampler");
    }
    for (const PipelineSpec& spec : blendedPipelineSpecs) context->buildPipeline(spec, context->pipelines_);
    for (const PipelineSpec& spec : opaquePipelineSpecs) context->buildPipeline(spec, context->opaquePipelines_);
    // Other threads' contexts may use the programs as soon as this returns.
    context->device_->finish();
    return context;
}

void GpuContext::buildPipeline(const PipelineSpec& spec, PipelineMap& into) {
    const std::string name(spec.name);
    // A missing vertex function is reported under the first program that needs it.
    if (!shader_library::declaresEntryPoint(library_, shader_library::vertexEntry) ||
        !shader_library::declaresEntryPoint(library_, spec.name)) {
        throw RenderError::pipeline(name);
    }
    std::vector<gpu::Program> variants;
    const std::string vertex = shader_library::vertexSource(library_);
    for (int variant = 0; variant < std::max(spec.variants, 1); ++variant) {
        try {
            variants.emplace_back(vertex, shader_library::fragmentSource(library_, spec.name, variant));
        } catch (const gpu::GpuError& error) {
            throw RenderError::shader(std::string(error.what()) + " (entry point " + name +
                                      (variant > 0 ? ", variant " + std::to_string(variant) : std::string()) + ")");
        }
    }
    into.emplace(name, GpuPipeline(std::move(variants)));
}

const gpu::Program* GpuContext::pipeline(std::string_view name, int variant) const {
    auto found = pipelines_.find(name);
    return found == pipelines_.end() ? nullptr : &found->second.program(variant);
}

const gpu::Program* GpuContext::opaquePipeline(std::string_view name, int variant) const {
    auto found = opaquePipelines_.find(name);
    return found == opaquePipelines_.end() ? nullptr : &found->second.program(variant);
}

}  // namespace qm
