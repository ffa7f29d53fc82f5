#include "platform/gpu/gpu_device.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <atomic>

#include <epoxy/egl.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gpu/gpu_gl.hpp"

namespace qm::gpu {

namespace {

constexpr const char* kUnavailable = "OpenGL 3.3 is unavailable on this computer.";

bool hasExtension(const char* list, std::string_view name) {
    if (list == nullptr) return false;
    std::string_view all(list);
    std::size_t pos = 0;
    while (pos < all.size()) {
        std::size_t end = all.find(' ', pos);
        if (end == std::string_view::npos) end = all.size();
        if (all.substr(pos, end - pos) == name) return true;
        pos = end + 1;
    }
    return false;
}

// The Mesa surfaceless platform first (no X server, no /dev/dri needed), then the first
// EGL device, then whatever the default display is.
EGLDisplay openDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    }
    if (hasExtension(clientExtensions, "EGL_EXT_platform_device") &&
        hasExtension(clientExtensions, "EGL_EXT_device_enumeration")) {
        EGLint count = 0;
        if (eglQueryDevicesEXT(0, nullptr, &count) && count > 0) {
            std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
            if (eglQueryDevicesEXT(count, devices.data(), &count)) {
                for (EGLint i = 0; i < count; ++i) {
                    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[static_cast<std::size_t>(i)], nullptr);
                    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
                }
            }
        }
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    return EGL_NO_DISPLAY;
}

EGLContext createContext(EGLDisplay display, EGLContext share) {
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, 3,
        EGL_CONTEXT_MINOR_VERSION, 3,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_NONE,
    };
    return eglCreateContext(display, EGL_NO_CONFIG_KHR, share, attributes);
}

}  // namespace

struct Device::State {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext root = EGL_NO_CONTEXT;
};

namespace {

std::atomic<Device*> sharedDevice{nullptr};
std::optional<std::string> sharedError;
std::once_flag sharedOnce;

// Set once the driver has run out of memory. It may then never come back from a later call
// (freeing a texture waits on a lock its failed compiler left held), so from then on nothing
// more is asked of it: drawing fails with that error and nothing is freed.
std::atomic<bool> exhausted{false};

constexpr const char* kExhausted = "The GPU ran out of memory.";

// The context of one thread, destroyed when the thread ends.
struct ThreadContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    detail::ThreadObjects objects;

    ~ThreadContext() {
        if (context == EGL_NO_CONTEXT || exhausted.load()) return;
        if (eglGetCurrentContext() == context) {
            glDeleteVertexArrays(1, &objects.vertexArray);
            GLuint framebuffers[] = {objects.drawFramebuffer, objects.readFramebuffer};
            glDeleteFramebuffers(2, framebuffers);
            GLuint buffers[] = {objects.quadBuffer, objects.recordBuffer};
            glDeleteBuffers(2, buffers);
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(display, context);
    }
};

thread_local ThreadContext threadContext;

}  // namespace

Device::Device() : state_(new State) {
    if (!epoxy_has_egl()) throw GpuError(kUnavailable);
    state_->display = openDisplay();
    if (state_->display == EGL_NO_DISPLAY) throw GpuError(kUnavailable);
    const char* displayExtensions = eglQueryString(state_->display, EGL_EXTENSIONS);
    if (!hasExtension(displayExtensions, "EGL_KHR_no_config_context") &&
        !hasExtension(displayExtensions, "EGL_MESA_configless_context")) {
        throw GpuError(kUnavailable);
    }
    if (!hasExtension(displayExtensions, "EGL_KHR_surfaceless_context")) throw GpuError(kUnavailable);
    if (!eglBindAPI(EGL_OPENGL_API)) throw GpuError(kUnavailable);
    state_->root = createContext(state_->display, EGL_NO_CONTEXT);
    if (state_->root == EGL_NO_CONTEXT) throw GpuError(kUnavailable);

    // Read the driver's names once on the root context, then leave it free: every thread,
    // the first one included, draws through a context of its own.
    EGLContext previous = eglGetCurrentContext();
    if (!eglMakeCurrent(state_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, state_->root)) {
        throw GpuError(kUnavailable);
    }
    if (epoxy_gl_version() < 33) {
        eglMakeCurrent(state_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        throw GpuError(kUnavailable);
    }
    auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    renderer_ = text(GL_RENDERER);
    version_ = text(GL_VERSION);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    maxTextureSize_ = std::min<int>(largest, 16384);
    eglMakeCurrent(state_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    (void)previous;
}

Device& Device::shared() {
    std::call_once(sharedOnce, [] {
        try {
            // Never released: the device lives for the whole run.
            sharedDevice = new Device();
        } catch (const GpuError& error) {
            sharedError = error.what();
        }
    });
    Device* device = sharedDevice.load();
    if (device == nullptr) throw GpuError(sharedError.value_or(kUnavailable));
    return *device;
}

Device* Device::opened() { return sharedDevice.load(); }

bool Device::outOfMemory() { return exhausted.load(); }

bool Device::softwareOnly() {
    if (const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE")) {
        const std::string_view value(forced);
        if (!value.empty() && value != "0" && value != "false") return true;
    }
    namespace fs = std::filesystem;
    auto usable = [](const fs::path& node) { return ::access(node.c_str(), R_OK | W_OK) == 0; };
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD") && usable(entry.path())) return false;
    }
    if (error && error != std::errc::no_such_file_or_directory) return false;
    // The proprietary driver's devices, in case its render node is missing.
    return !usable("/dev/nvidia0");
}

void Device::makeCurrent() {
    if (exhausted.load()) throw GpuError(kExhausted);
    ThreadContext& mine = threadContext;
    if (mine.context == EGL_NO_CONTEXT) {
        eglBindAPI(EGL_OPENGL_API);
        mine.display = state_->display;
        mine.context = createContext(state_->display, state_->root);
        if (mine.context == EGL_NO_CONTEXT) throw GpuError(kUnavailable);
        if (!eglMakeCurrent(state_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, mine.context)) {
            throw GpuError(kUnavailable);
        }
        glGenVertexArrays(1, &mine.objects.vertexArray);
        glGenFramebuffers(1, &mine.objects.drawFramebuffer);
        glGenFramebuffers(1, &mine.objects.readFramebuffer);
        glGenBuffers(1, &mine.objects.quadBuffer);
        glGenBuffers(1, &mine.objects.recordBuffer);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        return;
    }
    if (eglGetCurrentContext() != mine.context) {
        if (!eglMakeCurrent(state_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, mine.context)) {
            throw GpuError(kUnavailable);
        }
    }
}

void Device::flush() {
    makeCurrent();
    glFlush();
}

void Device::finish() {
    makeCurrent();
    glFinish();
}

namespace detail {

ThreadObjects& currentThread() {
    Device::shared().makeCurrent();
    return threadContext.objects;
}

void markExhausted() { exhausted.store(true); }

void checkGlError(const char* what) {
    GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    while (glGetError() != GL_NO_ERROR) {
    }
    if (error == GL_OUT_OF_MEMORY) {
        exhausted.store(true);
        throw GpuError(std::string("The GPU ran out of memory while it ") + what + ".");
    }
    throw GpuError(std::string("The GPU refused to ") + what + ".");
}

}  // namespace detail

}  // namespace qm::gpu
