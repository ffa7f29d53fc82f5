#include "render/gpu_context.hpp"

#include <mutex>

#include "core/file_io.hpp"
#include "core/log.hpp"
#include "render/render_error.hpp"
#include "render/shader_library.hpp"

namespace qm {

GpuContext* GpuContext::shared() {
    static GpuContext* context = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            // Never released: the context lives for the whole run.
            context = make().release();
        } catch (const std::exception& error) {
            logError("render", std::string("The GPU context could not be made: ") + error.what());
        }
    });
    return context;
}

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
    for (std::string_view name : blendedPipelineNames) context->buildPipeline(name, context->pipelines_);
    for (std::string_view name : opaquePipelineNames) context->buildPipeline(name, context->opaquePipelines_);
    // Other threads' contexts may use the programs as soon as this returns.
    context->device_->finish();
    return context;
}

void GpuContext::buildPipeline(std::string_view fragmentName, PipelineMap& into) {
    // A missing vertex function is reported under the first program that needs it.
    if (!shader_library::declaresEntryPoint(library_, shader_library::vertexEntry) ||
        !shader_library::declaresEntryPoint(library_, fragmentName)) {
        throw RenderError::pipeline(std::string(fragmentName));
    }
    try {
        gpu::Program program(shader_library::vertexSource(library_),
                             shader_library::fragmentSource(library_, fragmentName));
        into.emplace(std::string(fragmentName), std::move(program));
    } catch (const gpu::GpuError& error) {
        throw RenderError::shader(std::string(error.what()) + " (entry point " + std::string(fragmentName) + ")");
    }
}

const gpu::Program* GpuContext::pipeline(std::string_view name) const {
    auto found = pipelines_.find(name);
    return found == pipelines_.end() ? nullptr : &found->second;
}

const gpu::Program* GpuContext::opaquePipeline(std::string_view name) const {
    auto found = opaquePipelines_.find(name);
    return found == opaquePipelines_.end() ? nullptr : &found->second;
}

}  // namespace qm
