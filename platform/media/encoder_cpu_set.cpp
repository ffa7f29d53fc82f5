#include "platform/media/encoder_cpu_set.hpp"

#include <dlfcn.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "core/motion/parts.hpp"

// The NUMA library's set of nodes, laid out as its header declares it (the same in every
// version): a count of bits and the words that hold them.
struct bitmask {
    unsigned long size;
    unsigned long* maskp;
};

namespace {

constexpr const char* placementName = "numa_run_on_node_mask";

// The NUMA library's own placement (its current interface, else its first). A versioned
// lookup passes over this program's definitions, which carry no version.
void* libraryPlacementSymbol(void* scope) {
    void* found = dlvsym(scope, placementName, "libnuma_1.2");
    return found ? found : dlvsym(scope, placementName, "libnuma_1.1");
}

// Adds the processors of memory node `node` to `set`, as the kernel lists them ("0-3,8-11");
// false when it lists none or cannot be read.
bool addNodeProcessors(unsigned long node, cpu_set_t& set) {
    std::ifstream file("/sys/devices/system/node/node" + std::to_string(node) + "/cpulist");
    std::string list;
    if (!std::getline(file, list)) return false;
    bool any = false;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        const std::string range = list.substr(at, end - at);
        at = end + 1;
        if (range.empty()) continue;
        const std::size_t dash = range.find('-');
        try {
            const unsigned long first = std::stoul(range.substr(0, dash));
            const unsigned long last = dash == std::string::npos ? first : std::stoul(range.substr(dash + 1));
            for (unsigned long cpu = first; cpu <= last && cpu < CPU_SETSIZE; ++cpu) {
                CPU_SET(cpu, &set);
                any = true;
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    return any;
}

// Whether `file` (a loaded library's path) is the HEVC encoder's library.
bool isHevcEncoder(const char* file) {
    const char* base = std::strrchr(file, '/');
    return std::strncmp(base ? base + 1 : file, "libx265", 7) == 0;
}

}  // namespace

// Called by the HEVC encoder on each thread of its pools as it starts, to run the thread at a
// lower priority than the process (nice 10). The user waits for the export, and the encoder is
// its slowest stage: beside other busy programs it would get a small part of its share, and the
// export would take several times as long. Its threads keep the priority of the thread that made
// them, as the H.264 encoder's do; every other caller gets the C library's nice().
extern "C" __attribute__((visibility("default"))) int nice(int increment) noexcept {
    Dl_info caller{};
    if (dladdr(__builtin_return_address(0), &caller) != 0 && caller.dli_fname && isHevcEncoder(caller.dli_fname)) {
        errno = 0;
        return getpriority(PRIO_PROCESS, 0);  // this thread's, unchanged
    }
    using Nice = int (*)(int);
    static const Nice library = reinterpret_cast<Nice>(dlsym(RTLD_NEXT, "nice"));
    if (!library) {
        errno = ENOSYS;
        return -1;
    }
    return library(increment);
}

// Called by the HEVC encoder on each of its threads as it starts, to run it on the processors
// of its memory nodes. The thread keeps those processors of the nodes it was allowed already
// (those of the process, inherited from the thread that made it); where the nodes and its set
// have none in common, or the nodes' processors are not known, it keeps its set. Its set is
// only ever narrowed: the library's own placement would first widen it to the whole nodes, and
// for that moment the thread could run anywhere on them. The program exports this definition,
// so it stands before the library's for every library that calls it.
extern "C" __attribute__((visibility("default"))) int numa_run_on_node_mask(struct bitmask* nodes) {
    if (!nodes || !nodes->maskp) {
        errno = EINVAL;
        return -1;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    constexpr unsigned long wordBits = sizeof(unsigned long) * 8;
    cpu_set_t placed;
    CPU_ZERO(&placed);
    for (unsigned long node = 0; node < nodes->size; ++node) {
        if ((nodes->maskp[node / wordBits] >> (node % wordBits) & 1UL) == 0) continue;
        if (!addNodeProcessors(node, placed)) return 0;  // placed as it was
    }
    cpu_set_t both;
    CPU_AND(&both, &allowed, &placed);
    if (CPU_COUNT(&both) == 0 || CPU_EQUAL(&both, &allowed)) return 0;
    return sched_setaffinity(0, sizeof both, &both);
}

namespace qm {

bool encoderThreadsKeepProcessorsAndPriority() {
    // The definition the libraries' calls reach: one of this program's (the executable and
    // each of its libraries that holds the media layer carry the same) unless none is exported.
    void* reached = dlsym(RTLD_DEFAULT, placementName);
    return reached != nullptr && reached != libraryPlacementSymbol(RTLD_DEFAULT) &&
           dlsym(RTLD_DEFAULT, "nice") != dlsym(RTLD_NEXT, "nice");
}

int hevcPoolThreads() { return usableCores(); }

}  // namespace qm
