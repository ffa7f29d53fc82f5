#pragma once
// Runs this process's GPU out of memory for real: textures as large as the GPU takes, kept,
// until the driver fails, with the address space held a little above what the process uses
// so that this comes soon. The driver stays exhausted for the rest of the run, so only a copy
// of the test program (a death test) may do this.
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "platform/gpu/gpu_device.hpp"
#include "platform/gpu/gpu_texture.hpp"

namespace qm::testing {

inline void exhaustGpuMemory() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = used + (rlim_t{512} << 20);
    ::setrlimit(RLIMIT_AS, &limit);
    std::vector<gpu::Texture> kept;
    try {
        for (int i = 0; i < 64; ++i) kept.emplace_back(8192, 8192, gpu::PixelFormat::bgra8);
    } catch (const gpu::GpuError&) {
    }
    // Room again for what the test does next; the driver itself stays exhausted.
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_AS, &limit);
}

}  // namespace qm::testing
