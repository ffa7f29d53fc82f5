#include "platform/gpu/gpu_program.hpp"

#include <string>

#include "platform/gpu/gpu_device.hpp"
#include "platform/gpu/gpu_gl.hpp"

namespace qm::gpu {

namespace {

// The first line of a compiler log that says something, trimmed.
std::string firstMessage(std::string log) {
    std::size_t start = log.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return "no message";
    std::size_t end = log.find('\n', start);
    std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '.')) line.pop_back();
    return line;
}

GLuint compileStage(GLenum stage, std::string_view source) {
    GLuint shader = glCreateShader(stage);
    const GLchar* text = source.data();
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    std::string log(static_cast<std::size_t>(std::max(logLength, 1)), '\0');
    glGetShaderInfoLog(shader, logLength, nullptr, log.data());
    glDeleteShader(shader);
    const char* kind = stage == GL_VERTEX_SHADER ? "vertex" : "fragment";
    throw GpuError(std::string("The ") + kind + " shader did not compile: " + firstMessage(log) + ".");
}

}  // namespace

Program::Program(std::string_view vertexSource, std::string_view fragmentSource) {
    detail::currentThread();
    GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = 0;
    try {
        fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    name_ = glCreateProgram();
    glAttachShader(name_, vertex);
    glAttachShader(name_, fragment);
    glBindFragDataLocation(name_, 0, "fragColor");
    glLinkProgram(name_);
    glDetachShader(name_, vertex);
    glDetachShader(name_, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(name_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint logLength = 0;
        glGetProgramiv(name_, GL_INFO_LOG_LENGTH, &logLength);
        std::string log(static_cast<std::size_t>(std::max(logLength, 1)), '\0');
        glGetProgramInfoLog(name_, logLength, nullptr, log.data());
        glDeleteProgram(name_);
        name_ = 0;
        throw GpuError("The shaders did not link: " + firstMessage(log) + ".");
    }
    // Fixed slots: the quad record in block 0, the fragment record in block 1, textures in
    // units 0 and 1.
    if (GLuint block = glGetUniformBlockIndex(name_, "Quad"); block != GL_INVALID_INDEX) {
        glUniformBlockBinding(name_, block, 0);
    }
    if (GLuint block = glGetUniformBlockIndex(name_, "Record"); block != GL_INVALID_INDEX) {
        glUniformBlockBinding(name_, block, 1);
    }
    glUseProgram(name_);
    if (GLint location = glGetUniformLocation(name_, "tex0"); location >= 0) glUniform1i(location, 0);
    if (GLint location = glGetUniformLocation(name_, "tex1"); location >= 0) glUniform1i(location, 1);
    glUseProgram(0);
    detail::checkGlError("prepare a shader program");
}

Program::~Program() {
    if (name_ == 0) return;
    try {
        detail::currentThread();
        glDeleteProgram(name_);
    } catch (...) {
    }
}

Program& Program::operator=(Program&& other) noexcept {
    if (this != &other) {
        Program gone(std::move(*this));
        name_ = std::exchange(other.name_, 0);
    }
    return *this;
}

Sampler::Sampler(SamplerFilter filter) {
    detail::currentThread();
    glGenSamplers(1, &name_);
    glSamplerParameteri(name_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(name_, GL_TEXTURE_MIN_FILTER,
                        filter == SamplerFilter::linearMipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glSamplerParameteri(name_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(name_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    detail::checkGlError("create a sampler");
}

Sampler::~Sampler() {
    if (name_ == 0) return;
    try {
        detail::currentThread();
        glDeleteSamplers(1, &name_);
    } catch (...) {
    }
}

Sampler& Sampler::operator=(Sampler&& other) noexcept {
    if (this != &other) {
        Sampler gone(std::move(*this));
        name_ = std::exchange(other.name_, 0);
    }
    return *this;
}

}  // namespace qm::gpu
