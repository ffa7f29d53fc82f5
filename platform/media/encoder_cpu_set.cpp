#include "platform/media/encoder_cpu_set.hpp"

#include <dlfcn.h>
#include <sched.h>

#include "core/motion/parts.hpp"

struct bitmask;  // the NUMA library's set of nodes; only passed through here

namespace {

using RunOnNodes = int (*)(struct bitmask*);

constexpr const char* placementName = "numa_run_on_node_mask";

// The NUMA library's own placement (its current interface, else its first). A versioned
// lookup passes over this program's definitions, which carry no version.
void* libraryPlacementSymbol(void* scope) {
    void* found = dlvsym(scope, placementName, "libnuma_1.2");
    return found ? found : dlvsym(scope, placementName, "libnuma_1.1");
}

RunOnNodes libraryPlacement() {
    static const RunOnNodes placement = reinterpret_cast<RunOnNodes>(libraryPlacementSymbol(RTLD_NEXT));
    return placement;
}

}  // namespace

// Called by the HEVC encoder on each of its threads as it starts, to run it on the processors
// of its memory nodes. The thread keeps the processors of those nodes it was allowed already
// (those of the process, inherited from the thread that made it); where the nodes and its
// set have none in common, it keeps its set. The program exports this definition, so it
// stands before the library's for every library that calls it.
extern "C" __attribute__((visibility("default"))) int numa_run_on_node_mask(struct bitmask* nodes) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    const RunOnNodes placement = libraryPlacement();
    const int status = placement ? placement(nodes) : 0;
    cpu_set_t placed;
    CPU_ZERO(&placed);
    if (sched_getaffinity(0, sizeof placed, &placed) != 0) placed = allowed;
    cpu_set_t both;
    CPU_AND(&both, &allowed, &placed);
    sched_setaffinity(0, sizeof both, CPU_COUNT(&both) > 0 ? &both : &allowed);
    return status;
}

namespace qm {

bool encoderThreadsKeepCpuSet() {
    // The definition the libraries' calls reach: one of this program's (the executable and
    // each of its libraries that holds the media layer carry the same) unless none is exported.
    void* reached = dlsym(RTLD_DEFAULT, placementName);
    return reached != nullptr && reached != libraryPlacementSymbol(RTLD_DEFAULT);
}

int hevcPoolThreads() { return usableCores(); }

}  // namespace qm
