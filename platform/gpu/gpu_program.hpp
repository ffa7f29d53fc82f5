#pragma once
// Shader programs and samplers in the shared group.
//
// A program's GLSL may declare the uniform block `Quad` (the 32-byte quad record, bound at
// draw time), the block `Record` (the draw's fragment record) and the samplers `tex0` and
// `tex1` (texture slots 0 and 1); linking wires them to those slots.
#include <cstdint>
#include <string_view>
#include <utility>

namespace qm::gpu {

class Program {
public:
    // Compiles both stages and links them. Throws GpuError whose sentence carries the
    // compiler's or linker's first message.
    Program(std::string_view vertexSource, std::string_view fragmentSource);
    ~Program();
    Program(Program&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
    Program& operator=(Program&& other) noexcept;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::uint32_t handle() const { return name_; }

private:
    std::uint32_t name_ = 0;
};

enum class SamplerFilter {
    linear,        // linear minification and magnification, level 0 only
    linearMipmap,  // as linear, plus linear filtering between mip levels
};

// Clamps to the edge in both directions.
class Sampler {
public:
    explicit Sampler(SamplerFilter filter);
    ~Sampler();
    Sampler(Sampler&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
    Sampler& operator=(Sampler&& other) noexcept;
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    std::uint32_t handle() const { return name_; }

private:
    std::uint32_t name_ = 0;
};

}  // namespace qm::gpu
