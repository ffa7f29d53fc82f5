#pragma once
// Keeps the video encoders' threads on the processors the process may use (its affinity, as
// `taskset` or a container's CPU set gives it) and at its priority. The HEVC encoder places the
// threads of its pools on whole memory nodes through the NUMA library, which would let them run
// on every processor of the node, whatever the process was given; the placement is narrowed here
// to the processors its threads were allowed before. It also lowers those threads' priority
// (nice 10), which is left out here.
namespace qm {

// Whether the encoders' node placement and priority go through this program's (false when the
// program was linked without exporting them, and the libraries' own apply).
bool encoderThreadsKeepProcessorsAndPriority();

// How many threads the HEVC encoder's pool is given: one per processor the process may use
// (left to itself it counts the machine's).
int hevcPoolThreads();

}  // namespace qm
