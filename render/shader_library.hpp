#pragma once
// The compositor's shader file: one GLSL source holding the quad vertex shader `quad_vs`
// and one function per fragment entry point (`bg_fs`, `shadow_fs`, ...). Each entry point
// becomes one program: the file is compiled once as the vertex stage and once per entry as
// a fragment stage, with QM_VERTEX or QM_FRAGMENT and ENTRY_<name> defined, so each entry
// sees only its own `Record` block. An entry point with variants is compiled once per
// variant with QM_VARIANT set to its number.
#include <filesystem>
#include <string>
#include <string_view>

namespace qm::shader_library {

inline constexpr std::string_view fileName = "compositor.glsl";
inline constexpr std::string_view vertexEntry = "quad_vs";
// Names the folder to load the file from instead of the one beside the program (tests).
inline constexpr const char* directoryVariable = "QM_SHADER_DIR";

// $QM_SHADER_DIR/compositor.glsl when the variable is set, else the file for the folder of
// the running program (below).
std::filesystem::path defaultShaderFile();

// The shader file of a program in `programFolder`: "shaders/compositor.glsl" beside it, as in
// a build folder, or "../share/quillmere/shaders/compositor.glsl" where that one is missing and
// this one is there, as once installed; the one beside it when neither is there.
std::filesystem::path shaderFileFor(const std::filesystem::path& programFolder);

// True when the source defines a function of that name (`<type> name(`), outside comments.
bool declaresEntryPoint(std::string_view source, std::string_view name);

// Complete GLSL 3.30 sources for the vertex stage and for one fragment entry point.
std::string vertexSource(std::string_view library);
std::string fragmentSource(std::string_view library, std::string_view entry, int variant = 0);

}  // namespace qm::shader_library
