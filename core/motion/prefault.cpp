#include "core/motion/prefault.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace qm {

void prefault(void* data, std::size_t bytes) {
    constexpr std::size_t worthIt = std::size_t{256} << 10;
    if (data == nullptr || bytes < worthIt) return;
#ifdef MADV_POPULATE_WRITE
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) / page * page;
    if (end <= begin) return;
    auto* const first = reinterpret_cast<unsigned char*>(begin);
    const std::size_t pages = (end - begin) / page;
    // Making a present page present again costs nearly as much as the fault it saves, and the
    // allocator often hands out memory that is present already: only the runs of pages that are
    // not are made present. Failures only leave pages to come on first touch.
    std::vector<unsigned char> present(pages);
    if (mincore(first, end - begin, present.data()) != 0) present.assign(pages, 0);
    for (std::size_t i = 0; i < pages;) {
        if (present[i] & 1) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < pages && !(present[j] & 1)) ++j;
        madvise(first + i * page, (j - i) * page, MADV_POPULATE_WRITE);
        i = j;
    }
#endif
}

}  // namespace qm
