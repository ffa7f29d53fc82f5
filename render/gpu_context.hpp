#pragma once
// The one GPU context of the process: the device, the shader library compiled from the
// shader file, two samplers and every program the compositor draws with. Made once on
// first use and shared, read-only, by the preview, snapshots and exports on any thread.
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/gpu_device.hpp"
#include "platform/gpu/gpu_program.hpp"
#include "platform/gpu/gpu_texture.hpp"

namespace qm {

// The program of one fragment entry point, in as many variants as the entry point has (see
// the shader file); variant 0 is the plain one.
class GpuPipeline {
public:
    explicit GpuPipeline(std::vector<gpu::Program> variants) : variants_(std::move(variants)) {}
    // The program of a variant; out-of-range numbers give variant 0.
    const gpu::Program& program(int variant = 0) const {
        return variant > 0 && variant < variantCount() ? variants_[static_cast<std::size_t>(variant)] : variants_.front();
    }
    int variantCount() const { return static_cast<int>(variants_.size()); }

private:
    std::vector<gpu::Program> variants_;
};

class GpuContext {
public:
    using PipelineMap = std::map<std::string, GpuPipeline, std::less<>>;

    struct PipelineSpec {
        std::string_view name;
        int variants = 1;
    };
    // The blended programs in the order they are built; later layers add theirs here.
    static constexpr std::array<PipelineSpec, 12> blendedPipelineSpecs{{{"bg_fs", 1},
                                                                         {"shadow_fs", 1},
                                                                         {"screen_fs", 10},
                                                                         {"lens_fs", 1},
                                                                         {"maskblur_fs", 2},
                                                                         {"solid_fs", 2},
                                                                         {"dim_fs", 1},
                                                                         {"ring_fs", 1},
                                                                         {"stroke_fs", 1},
                                                                         {"cursor_fs", 1},
                                                                         {"camera_fs", 1},
                                                                         {"sprite_fs", 1}}};
    // Programs that replace the target instead of blending over it.
    static constexpr std::array<PipelineSpec, 2> opaquePipelineSpecs{{{"copy_fs", 1}, {"gaussian_fs", 1}}};

    // The shared context, made on the first call; null for the rest of the run when it
    // could not be made (the reason is logged once).
    static GpuContext* shared();

    // Why shared() is null: whether there was no device at all (a computer without OpenGL
    // 3.3) or the device was there and the shader file failed (a broken installation, or a
    // program that does not compile: the compiler's message is in `message`).
    struct Failure {
        bool noDevice = false;
        std::string message;
    };
    // Makes the shared context when it was not made yet; nothing when it was made.
    static std::optional<Failure> sharedFailure();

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

    // The blended or opaque program of a fragment entry point and variant; null when there
    // is none.
    const gpu::Program* pipeline(std::string_view name, int variant = 0) const;
    const gpu::Program* opaquePipeline(std::string_view name, int variant = 0) const;

private:
    GpuContext() = default;
    void buildPipeline(const PipelineSpec& spec, PipelineMap& into);

    gpu::Device* device_ = nullptr;
    std::string library_;
    std::unique_ptr<gpu::Sampler> linearClamp_;
    std::unique_ptr<gpu::Sampler> mipClamp_;
    PipelineMap pipelines_;
    PipelineMap opaquePipelines_;
};

}  // namespace qm
