#pragma once
// Private to the GPU service's .cpp files: the GL entry points and the per-thread objects
// that GL does not share between contexts (vertex arrays, framebuffers, uniform buffers).
#include <epoxy/gl.h>

namespace qm::gpu::detail {

struct ThreadObjects {
    GLuint vertexArray = 0;
    GLuint drawFramebuffer = 0;
    GLuint readFramebuffer = 0;
    GLuint quadBuffer = 0;
    GLuint recordBuffer = 0;
};

// Makes this thread's context current and answers its objects. Throws GpuError.
ThreadObjects& currentThread();

// Throws GpuError naming `what` when GL has recorded an error since the last check.
void checkGlError(const char* what);

}  // namespace qm::gpu::detail
