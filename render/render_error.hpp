#pragma once
// The errors of the render engine's own making. what() is the sentence shown to the user.
#include <stdexcept>
#include <string>

namespace qm {

// Setting up the GPU context: the device, the shader file and its programs, textures.
struct RenderError : std::runtime_error {
    enum class Kind {
        pipeline,     // a program could not be built; `detail` names it or says why
        shader,       // the shader file did not compile; `detail` carries the compiler's message
        noGpuDevice,  // no OpenGL 3.3 device
        texture,      // a texture could not be made
    };

    static RenderError pipeline(const std::string& text);
    static RenderError shader(const std::string& message);
    static RenderError noGpuDevice();
    static RenderError texture();

    Kind kind;
    std::string detail;

private:
    RenderError(Kind kind, std::string detail, const std::string& description)
        : std::runtime_error(description), kind(kind), detail(std::move(detail)) {}
};

// What the person reads when the GPU ran out of memory (gpu::Device::outOfMemory()): an
// export stops, the preview stops drawing, and only a new start of the program gives the GPU
// back.
inline constexpr const char* gpuOutOfMemoryInExport =
    "The GPU ran out of memory. Quit Quillmere and open it again, then export at a smaller size or close other "
    "programs that use the GPU.";
inline constexpr const char* gpuOutOfMemoryInPreview =
    "The GPU ran out of memory, so the preview stopped. Save your work, then quit Quillmere and open it again.";

}  // namespace qm
