#include "core/motion/prefault.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace qm {

void prefault(void* data, std::size_t bytes) {
    constexpr std::size_t worthIt = std::size_t{256} << 10;
    if (data == nullptr || bytes < worthIt) return;
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
    if (end <= begin) return;
    void* const first = reinterpret_cast<void*>(begin);
    const std::size_t length = end - begin;
    // Failures only mean the usual faults on first touch.
#ifdef MADV_HUGEPAGE
    madvise(first, length, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(first, length, MADV_POPULATE_WRITE);
#endif
}

}  // namespace qm
