#pragma once
// The process-wide GPU: one EGL display with an OpenGL 3.3 core root context, and one
// context per thread that shares the root's objects (textures, programs, samplers, buffers).
// Plain C++ only; EGL and GL stay inside this folder's .cpp files.
#include <stdexcept>
#include <string>

namespace qm::gpu {

// A failure of the GPU service; what() is a sentence that can be shown to the user.
struct GpuError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Device {
public:
    // The device, opened on the first call from any thread. When it cannot be opened, this
    // and every later call throw GpuError with the same sentence.
    static Device& shared();
    // The device when it is open already; null otherwise. Never opens it.
    static Device* opened();
    // Whether the device, once opened, could only be a renderer that runs on the CPU: this
    // process can open no GPU (no render node under /dev/dri, no proprietary GPU device), or
    // Mesa is told to draw in software. Never opens the device; false when unsure.
    static bool softwareOnly();
    // Whether the driver ran out of memory in this run: from then on nothing more is drawn on
    // the GPU until the program starts again.
    static bool outOfMemory();

    // Makes this thread's context current, creating it (in the shared group) on first use.
    // Every other call of this service does this itself; callers need it only before
    // handing GL work to code of their own.
    void makeCurrent();

    // The GL renderer and version strings, for logs and benchmarks.
    const std::string& renderer() const { return renderer_; }
    const std::string& version() const { return version_; }
    // The widest and tallest texture this GPU takes (never more than textures are made at).
    int maxTextureSize() const { return maxTextureSize_; }

    // Submits the commands issued on this thread; `finish` also waits until they are done.
    void flush();
    void finish();

    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

private:
    Device();
    struct State;
    State* state_;
    std::string renderer_;
    std::string version_;
    int maxTextureSize_ = 0;
};

}  // namespace qm::gpu
