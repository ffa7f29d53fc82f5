#include "core/motion/prefault.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qm {
namespace {

std::size_t presentPages(const unsigned char* data, std::size_t bytes) {
    std::vector<unsigned char> present(bytes / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    if (mincore(const_cast<unsigned char*>(data), bytes, present.data()) != 0) return 0;
    std::size_t count = 0;
    for (const unsigned char p : present) count += p & 1;
    return count;
}

TEST(Prefault, MakesTheMissingPagesPresentAndChangesNoContent) {
    // Two megabytes freshly mapped, of which every fourth page was written before: afterwards
    // every page is present, the written ones as they were and the others zero.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t bytes = std::size_t{2} << 20;
    auto* const data = static_cast<unsigned char*>(
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(data, MAP_FAILED);
    // Where huge pages are on for every mapping, one write would bring in 2 MB at once.
    madvise(data, bytes, MADV_NOHUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    if (madvise(data, page, MADV_POPULATE_WRITE) != 0) GTEST_SKIP() << "this system cannot make pages present ahead";
#else
    GTEST_SKIP() << "this system cannot make pages present ahead";
#endif
    for (std::size_t at = 0; at < bytes; at += 4 * page) data[at + 7] = static_cast<unsigned char>(at / page % 251 + 1);
    const std::size_t before = presentPages(data, bytes);
    ASSERT_EQ(before, bytes / page / 4);

    prefault(data + 1, bytes - 1);  // not page-aligned: the whole pages inside (the first one was written)

    EXPECT_EQ(presentPages(data, bytes), bytes / page);
    for (std::size_t at = 0; at < bytes; ++at) {
        const bool written = at % (4 * page) == 7;
        ASSERT_EQ(data[at], written ? static_cast<unsigned char>(at / page % 251 + 1) : 0) << "byte " << at;
    }
    munmap(data, bytes);
}

TEST(Prefault, LeavesSmallRangesAndNothingAlone) {
    std::vector<int> small(1000, 3);
    prefault(small.data(), small.size() * sizeof(int));
    prefault(nullptr, std::size_t{1} << 30);
    EXPECT_EQ(small, std::vector<int>(1000, 3));
}

}  // namespace
}  // namespace qm
