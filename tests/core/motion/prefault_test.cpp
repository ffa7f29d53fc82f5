#include "core/motion/prefault.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace qm {
namespace {

TEST(Prefault, MapsWithoutChangingWhatIsThere) {
    // Large enough to be mapped, with ends off page boundaries; and one too small to bother.
    for (const std::size_t count : {std::size_t{3'000'001}, std::size_t{1000}}) {
        std::vector<std::uint32_t> values(count);
        std::iota(values.begin(), values.end(), 7u);
        prefault(values.data() + 1, (count - 2) * sizeof(std::uint32_t));
        for (std::size_t i = 0; i < count; i += 4099) ASSERT_EQ(values[i], i + 7);
        ASSERT_EQ(values.back(), count + 6);

        resizeMapped(values, 2 * count + 3);
        ASSERT_EQ(values.size(), 2 * count + 3);
        EXPECT_EQ(values[count - 1], count + 6);
        EXPECT_EQ(values[count], 0u);
        EXPECT_EQ(values.back(), 0u);
    }
    prefault(nullptr, 1 << 30);  // nothing to map
}

}  // namespace
}  // namespace qm
