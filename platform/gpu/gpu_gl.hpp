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

// Marks the driver as out of memory: from then on nothing more is asked of it.
void markExhausted();

// Runs a call into the driver that may compile shaders or allocate. When the driver's
// compiler runs out of memory its exception passes through the driver and leaves the driver's
// own locks held, so any later call (freeing a texture included) could wait forever: the
// driver is marked out of memory before the exception goes on.
template <class Call>
void driverCall(Call&& call) {
    try {
        call();
    } catch (...) {
        markExhausted();
        throw;
    }
}

}  // namespace qm::gpu::detail
