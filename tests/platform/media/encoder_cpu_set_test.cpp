#include "platform/media/encoder_cpu_set.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

// The node set as the NUMA library hands it to its callers (numa.h's struct bitmask).
struct bitmask {
    unsigned long size;
    unsigned long* maskp;
};
extern "C" int numa_run_on_node_mask(struct bitmask* nodes);

namespace qm {
namespace {

cpu_set_t processSet() {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return set;
}

// The HEVC encoder calls the placement on each of its threads as it starts: on a thread of
// its own given `start`, with `nodes` (node numbers; none for an empty set, or a null set),
// the call's result and the thread's processors afterwards.
struct Placed {
    int status = 0;
    cpu_set_t after;
};
Placed placeOnThread(const cpu_set_t& start, const std::vector<unsigned long>* nodes) {
    Placed placed;
    std::thread([&] {
        sched_setaffinity(0, sizeof start, &start);
        std::vector<unsigned long> words(4, 0);
        bitmask mask{words.size() * sizeof(unsigned long) * 8, words.data()};
        if (nodes) {
            for (const unsigned long node : *nodes) words[node / 64] |= 1UL << (node % 64);
        }
        placed.status = numa_run_on_node_mask(nodes ? &mask : nullptr);
        CPU_ZERO(&placed.after);
        sched_getaffinity(0, sizeof placed.after, &placed.after);
    }).join();
    return placed;
}

TEST(EncoderCpuSet, APlacedThreadKeepsOnlyProcessorsItWasAllowed) {
    ASSERT_TRUE(encoderThreadsKeepProcessorsAndPriority());
    const cpu_set_t all = processSet();
    cpu_set_t first;
    CPU_ZERO(&first);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &first);
            break;
        }
    }
    const std::vector<unsigned long> nodeZero{0}, none{}, absentNode{250}, zeroAndAbsent{0, 250};
    struct Case {
        std::string name;
        const cpu_set_t* start;
        const std::vector<unsigned long>* nodes;
        int status;
    };
    const Case cases[] = {
        {"node 0, one processor allowed", &first, &nodeZero, 0},
        {"node 0, the process's processors allowed", &all, &nodeZero, 0},
        {"no node", &first, &none, 0},
        {"a node the machine does not have", &first, &absentNode, 0},
        {"node 0 and one the machine does not have", &first, &zeroAndAbsent, 0},
        {"no set at all", &first, nullptr, -1},
    };
    for (const Case& c : cases) {
        const Placed placed = placeOnThread(*c.start, c.nodes);
        EXPECT_EQ(placed.status, c.status) << c.name;
        cpu_set_t widened;
        CPU_XOR(&widened, &placed.after, c.start);
        CPU_AND(&widened, &widened, &placed.after);
        EXPECT_EQ(CPU_COUNT(&widened), 0) << c.name << ": the thread was given processors it was not allowed";
        EXPECT_GT(CPU_COUNT(&placed.after), 0) << c.name;
        // Node 0 holds every processor of a machine with one node, so nothing is taken away.
        if (c.nodes != &nodeZero || c.start == &first) {
            EXPECT_TRUE(CPU_EQUAL(&placed.after, c.start)) << c.name;
        }
    }
}

// Only the HEVC encoder's calls keep their thread's priority; the program's own and every other
// library's still lower it.
TEST(EncoderCpuSet, OtherCallersOfNiceStillLowerTheirPriority) {
    int before = 0, returned = 0, after = 0;
    std::thread([&] {
        before = getpriority(PRIO_PROCESS, 0);
        returned = nice(1);
        after = getpriority(PRIO_PROCESS, 0);
    }).join();
    if (before >= 19) GTEST_SKIP() << "the process runs at the lowest priority already";
    EXPECT_EQ(after, before + 1);
    EXPECT_EQ(returned, after);
}

}  // namespace
}  // namespace qm
