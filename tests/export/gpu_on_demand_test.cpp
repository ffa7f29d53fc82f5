// The export's GPU context, opened only when a stage first asks for it.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/export/export_error.hpp"
#include "export/gpu_on_demand.hpp"
#include "support/gpu_exhaustion.hpp"
#include "support/render_test_support.hpp"

namespace qm {
namespace {

// Whatever happens when it is made, the context is made once, only when first asked for,
// and every stage asking (several at once, and again later) gets the same answer.
TEST(GpuOnDemand, MakesTheContextOnceWhenFirstAskedAndGivesEveryStageTheSameAnswer) {
    QM_REQUIRE_GPU();
    const GpuContext* real = GpuContext::shared();
    enum class Outcome { context, unavailable, refused };
    struct Case {
        const char* name;
        bool makes;          // the maker gives a context
        bool checkRefuses;   // the check on the context made throws
        Outcome expected;
    };
    const Case cases[] = {
        {"made and accepted", true, false, Outcome::context},
        {"cannot be made", false, false, Outcome::unavailable},
        {"made but refused by the check", true, true, Outcome::refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> makes{0}, checks{0};
        GpuOnDemand onDemand(
            [&]() -> const GpuContext* {
                ++makes;
                return c.makes ? real : nullptr;
            },
            [&](const GpuContext& made) {
                ++checks;
                EXPECT_EQ(&made, real);
                if (c.checkRefuses) throw ExportError::writerFailed("The screen movie is too large.");
            });
        const GpuOnDemand copy = onDemand;  // what a stage holds
        EXPECT_EQ(makes.load(), 0);
        EXPECT_FALSE(copy.asked());

        auto ask = [&]() -> Outcome {
            try {
                EXPECT_EQ(&*copy, real);
                return Outcome::context;
            } catch (const ExportError& error) {
                return error.kind() == ExportError::Kind::gpuUnavailable ? Outcome::unavailable : Outcome::refused;
            }
        };
        std::vector<Outcome> outcomes(6);
        std::vector<std::thread> stages;
        for (std::size_t i = 0; i < 4; ++i) stages.emplace_back([&, i] { outcomes[i] = ask(); });
        for (auto& stage : stages) stage.join();
        outcomes[4] = ask();
        outcomes[5] = ask();
        for (const Outcome outcome : outcomes) EXPECT_EQ(outcome, c.expected);
        EXPECT_EQ(makes.load(), 1);
        EXPECT_EQ(checks.load(), c.makes ? 1 : 0);
        EXPECT_TRUE(onDemand.asked());
    }
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// When the GPU runs out of memory, an export's GPU step says so in a sentence that tells what
// to do, not the driver's words; in a copy of this program, as the driver stays exhausted.
TEST(GpuOutOfMemory, AnExportsGpuStepSaysWhatHappenedAndWhatToDo) {
    QM_REQUIRE_GPU();
    EXPECT_EQ(gpuStepFailed("Could not create a frame buffer.").what(),
              std::string("Export failed: Could not create a frame buffer."))
        << "a GPU with memory left gives the step's own reason";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator aborts the process before the GPU driver can report running out";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testing::exhaustGpuMemory();
            std::cerr << (gpu::Device::outOfMemory() ? "exhausted; " : "still has memory; ")
                      << gpuStepFailed("Could not create a frame buffer.").what() << std::endl;
            std::_Exit(gpu::Device::outOfMemory() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "exhausted; Export failed: The GPU ran out of memory\\. Quit Quillmere and open it again, then export at a "
        "smaller size");
}

}  // namespace
}  // namespace qm
