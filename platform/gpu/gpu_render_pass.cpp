#include "platform/gpu/gpu_render_pass.hpp"

#include <cstring>
#include <vector>

#include "platform/gpu/gpu_device.hpp"
#include "platform/gpu/gpu_gl.hpp"
#include "platform/gpu/gpu_program.hpp"
#include "platform/gpu/gpu_texture.hpp"

namespace qm::gpu {

RenderPass::RenderPass(Texture& target, std::optional<std::array<float, 4>> clearColor) : target_(target) {
    if (target.format() != PixelFormat::bgra8) throw GpuError("Only colour textures can be drawn into.");
    if (target.isUploaded()) throw GpuError("A texture filled with uploaded pixels cannot be drawn into.");
    detail::ThreadObjects& objects = detail::currentThread();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, objects.drawFramebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.handle(), 0);
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        throw GpuError("Could not draw into a texture.");
    }
    glViewport(0, 0, target.width(), target.height());
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (clearColor) {
        const auto& c = *clearColor;
        glClearColor(c[0], c[1], c[2], c[3]);
        detail::driverCall([] { glClear(GL_COLOR_BUFFER_BIT); });
    }
    glBindVertexArray(objects.vertexArray);
}

RenderPass::~RenderPass() {
    try {
        detail::currentThread();
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
        glUseProgram(0);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glFlush();
    } catch (...) {
    }
}

void RenderPass::setScissor(int x, int y, int width, int height) {
    detail::currentThread();
    // Row 0 of the target is the top of the canvas, so the scissor is already top-down.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
}

void RenderPass::resetScissor() {
    detail::currentThread();
    glDisable(GL_SCISSOR_TEST);
}

void RenderPass::draw(const Program& program, Blend blend, const QuadRecord& quad, const void* record,
                      std::size_t recordSize, std::initializer_list<TextureBinding> textures) {
    detail::ThreadObjects& objects = detail::currentThread();
    glUseProgram(program.handle());

    glBindBuffer(GL_UNIFORM_BUFFER, objects.quadBuffer);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(QuadRecord), &quad, GL_STREAM_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, objects.quadBuffer);
    if (record != nullptr && recordSize > 0) {
        // std140 blocks are a whole number of 16-byte rows; the rest is zero.
        const std::size_t padded = (recordSize + 15) / 16 * 16;
        unsigned char bytes[256] = {};
        std::vector<unsigned char> large;
        unsigned char* data = bytes;
        if (padded > sizeof(bytes)) {
            large.assign(padded, 0);
            data = large.data();
        }
        std::memcpy(data, record, recordSize);
        glBindBuffer(GL_UNIFORM_BUFFER, objects.recordBuffer);
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(padded), data, GL_STREAM_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, 1, objects.recordBuffer);
    }
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    GLuint unit = 0;
    for (const TextureBinding& binding : textures) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, binding.texture ? binding.texture->handle() : 0);
        glBindSampler(unit, binding.sampler ? binding.sampler->handle() : 0);
        ++unit;
    }

    if (blend == Blend::premultiplied) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    detail::driverCall([] { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); });

    for (GLuint i = 0; i < unit; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindSampler(i, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    detail::checkGlError("draw a quad");
}

}  // namespace qm::gpu
