// The preview's camera masks: made off the drawing thread, the last one standing in until the
// one of the frame on screen arrives, and one redraw when it does.
#include <gtest/gtest.h>

#include "editor/preview_camera_masks.hpp"
#include "editor_fixture.hpp"

namespace qm {
namespace {

using testing::FakeScheduler;
using testing::ManualWork;

struct MasksRig {
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    std::shared_ptr<ManualWork> queue = std::make_shared<ManualWork>();
    std::map<const PixelBuffer*, std::shared_ptr<const PixelBuffer>> maskOf;  // what the segmenter answers
    std::vector<const PixelBuffer*> segmented;
    int redraws = 0;
    std::unique_ptr<PreviewCameraMasks> masks;

    explicit MasksRig(bool withQueue) {
        masks = std::make_unique<PreviewCameraMasks>(
            [this](const PixelBuffer& frame) {
                segmented.push_back(&frame);
                return maskOf[&frame];
            },
            withQueue ? queue : nullptr, scheduler, [this] { ++redraws; });
    }
    std::shared_ptr<const PixelBuffer> frame() {
        auto f = std::make_shared<const PixelBuffer>();
        maskOf[f.get()] = std::make_shared<const PixelBuffer>();
        return f;
    }
    void runOne() {
        queue->runFirst();
        scheduler->drain();
    }
};

TEST(PreviewCameraMasks, WithoutAWorkerTheMaskIsMadeAtOnce) {
    MasksRig r(false);
    const auto f = r.frame();
    EXPECT_EQ(r.masks->maskFor(f), r.maskOf[f.get()]);
    EXPECT_EQ(r.masks->maskFor(f), r.maskOf[f.get()]);
    EXPECT_EQ(r.segmented.size(), 1u) << "a frame is segmented once";
    EXPECT_EQ(r.masks->maskFor(nullptr), nullptr);
}

TEST(PreviewCameraMasks, TheLastMaskStandsInUntilTheFrameOnScreenHasItsOwn) {
    MasksRig r(true);
    const auto f1 = r.frame(), f2 = r.frame(), f3 = r.frame();
    EXPECT_EQ(r.masks->maskFor(f1), nullptr) << "nothing made yet: drawn without a mask, never waiting";
    EXPECT_EQ(r.masks->maskFor(f1), nullptr);
    EXPECT_EQ(r.queue->jobs.size(), 1u) << "one job for a frame asked twice";
    // Playing on: f2 and f3 are asked for while f1 is being masked.
    r.masks->maskFor(f2);
    r.masks->maskFor(f3);
    EXPECT_EQ(r.queue->jobs.size(), 1u) << "one job at a time";
    r.runOne();
    EXPECT_EQ(r.redraws, 0) << "f1's mask is not the frame on screen";
    EXPECT_EQ(r.masks->maskFor(f3), r.maskOf[f1.get()]) << "the last mask stands in";
    ASSERT_EQ(r.queue->jobs.size(), 1u) << "the frame on screen now, skipping f2";
    r.runOne();
    EXPECT_EQ(r.segmented, (std::vector<const PixelBuffer*>{f1.get(), f3.get()}));
    EXPECT_EQ(r.redraws, 1) << "its own mask arrived: drawn once more";
    EXPECT_EQ(r.masks->maskFor(f3), r.maskOf[f3.get()]);
    EXPECT_TRUE(r.queue->jobs.empty());
}

TEST(PreviewCameraMasks, AResultForAGoneMaskerIsDropped) {
    MasksRig r(true);
    r.masks->maskFor(r.frame());
    r.masks.reset();  // the preview closes while a mask is being made
    r.runOne();
    EXPECT_EQ(r.redraws, 0);
}

}  // namespace
}  // namespace qm
