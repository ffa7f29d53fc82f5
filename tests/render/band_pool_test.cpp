#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "render/band_pool.hpp"

namespace qm {
namespace {

// Every band of every job runs exactly once, whichever thread takes it, for pools of several
// sizes and jobs of fewer, as many and more bands than the pool runs at once; one job
// follows another straight away, so a helper that wakes late must not take a band of the
// job before.
TEST(BandPool, RunsEveryBandOnceJobAfterJob) {
    struct Case {
        int threads;
        int bands;
        int expected;  // bands run: at most the pool's threads
    };
    for (const Case& k : {Case{1, 1, 1}, Case{1, 4, 1}, Case{3, 2, 2}, Case{3, 3, 3}, Case{8, 8, 8}, Case{4, 9, 4}}) {
        BandPool pool(k.threads);
        for (int job = 0; job < 300; ++job) {
            std::vector<std::atomic<int>> runs(16);
            pool.run(k.bands, [&](int band) { runs[std::size_t(band)].fetch_add(1); });
            for (int band = 0; band < 16; ++band) {
                ASSERT_EQ(runs[std::size_t(band)].load(), band < k.expected ? 1 : 0)
                    << k.threads << " threads, " << k.bands << " bands, job " << job << ", band " << band;
            }
        }
    }
}

// A band that fails makes the run fail once its other bands have ended; the pool runs the
// next job whole.
TEST(BandPool, AFailingBandFailsItsRunOnly) {
    BandPool pool(4);
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.run(4,
                          [&](int band) {
                              ran.fetch_add(1);
                              if (band == 2) throw std::runtime_error("band 2");
                          }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 4);
    ran = 0;
    EXPECT_NO_THROW(pool.run(4, [&](int) { ran.fetch_add(1); }));
    EXPECT_EQ(ran.load(), 4);
}

}  // namespace
}  // namespace qm
