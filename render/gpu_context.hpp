#pragma once
// The one GPU context of the process: the device, the shader library compiled from the
// shader file, two samplers and every program the compositor draws with. Made once on
// first use and shared, read-only, by the preview, snapshots and exports on any thread.
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gpu/gpu_device.hpp"
#include "platform/gpu/gpu_program.hpp"
#include "platform/gpu/gpu_texture.hpp"

namespace qm {

class GpuContext {
public:
    using PipelineMap = std::map<std::string, gpu::Program, std::less<>>;

    // The blended programs in the order they are built; later layers add theirs here.
    static constexpr std::array<std::string_view, 3> blendedPipelineNames{"bg_fs", "shadow_fs", "screen_fs"};
    // Programs that replace the target instead of blending over it.
    static constexpr std::array<std::string_view, 1> opaquePipelineNames{"copy_fs"};

    // The shared context, made on the first call; null for the rest of the run when it
    // could not be made (the reason is logged once).
    static GpuContext* shared();

    // Builds a context from the shader file beside the program (or in $QM_SHADER_DIR).
    // Throws RenderError, or FileError when the file exists but cannot be read.
    static std::unique_ptr<GpuContext> make();
    static std::unique_ptr<GpuContext> make(const std::filesystem::path& shaderFile);
    // Builds a context from shader source text. Throws RenderError.
    static std::unique_ptr<GpuContext> makeFromSource(std::string_view library);

    gpu::Device& device() const { return *device_; }
    // The pixel format of every render target: 8-bit BGRA, premultiplied.
    gpu::PixelFormat colorFormat() const { return gpu::PixelFormat::bgra8; }
    const std::string& library() const { return library_; }
    // Linear filtering, clamped to the edge; `mipClamp` also filters between mip levels.
    const gpu::Sampler& linearClamp() const { return *linearClamp_; }
    const gpu::Sampler& mipClamp() const { return *mipClamp_; }
    const PipelineMap& pipelines() const { return pipelines_; }
    const PipelineMap& opaquePipelines() const { return opaquePipelines_; }

    // The blended or opaque program of a fragment entry point; null when there is none.
    const gpu::Program* pipeline(std::string_view name) const;
    const gpu::Program* opaquePipeline(std::string_view name) const;

private:
    GpuContext() = default;
    void buildPipeline(std::string_view fragmentName, PipelineMap& into);

    gpu::Device* device_ = nullptr;
    std::string library_;
    std::unique_ptr<gpu::Sampler> linearClamp_;
    std::unique_ptr<gpu::Sampler> mipClamp_;
    PipelineMap pipelines_;
    PipelineMap opaquePipelines_;
};

}  // namespace qm
