#include "core/capture/capture_resolution.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qm {
namespace {

using CaptureResolution::Choice;

bool acceptAll(CaptureCodec, std::int64_t, std::int64_t) { return true; }

TEST(CaptureResolution, ChoosesTheFirstEntryTheEncoderAccepts) {
    struct Case {
        bool hevc;
        double width, height;
        Choice expected;
    };
    const std::vector<Case> cases = {
        {true, 5120, 2880, {5120, 2880, CaptureCodec::hevc, "hvc1"}},
        {false, 5120, 2880, {4096, 2304, CaptureCodec::h264, "avc1"}},
        {false, 10000, 1000, {4096, 408, CaptureCodec::h264, "avc1"}},
        {false, 3023, 1965, {3022, 1964, CaptureCodec::h264, "avc1"}},
        {false, 1, 1, {2, 2, CaptureCodec::h264, "avc1"}},
        {false, 0, 0, {2, 2, CaptureCodec::h264, "avc1"}},
        {false, 1280, 800, {1280, 800, CaptureCodec::h264, "avc1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CaptureResolution::choice(c.hevc, c.width, c.height, acceptAll), c.expected)
            << c.width << "x" << c.height << " hevc=" << c.hevc;
    }
}

TEST(CaptureResolution, OddSidesAreRoundedDownWithinOneEntry) {
    // 3841 wide fits the 4096 × 2304 H.264 entry unscaled and becomes 3840.
    EXPECT_EQ(CaptureResolution::choice(false, 3841, 1081, acceptAll), (Choice{3840, 1080, CaptureCodec::h264, "avc1"}));
}

TEST(CaptureResolution, TriesEntriesInOrderAndFallsBackWithoutAskingAgain) {
    std::vector<std::pair<CaptureCodec, std::int64_t>> asked;
    auto refuseAll = [&](CaptureCodec codec, std::int64_t w, std::int64_t) {
        asked.emplace_back(codec, w);
        return false;
    };
    const Choice c = CaptureResolution::choice(false, 5120, 2880, refuseAll);
    EXPECT_EQ(c, (Choice{1920, 1080, CaptureCodec::h264, "avc1"}));
    ASSERT_EQ(asked.size(), 3u) << "without HEVC preferred the HEVC entries are never tried";
    for (const auto& [codec, w] : asked) EXPECT_EQ(codec, CaptureCodec::h264);

    asked.clear();
    auto onlyH264 = [&](CaptureCodec codec, std::int64_t w, std::int64_t h) {
        asked.emplace_back(codec, w);
        return codec == CaptureCodec::h264 && w <= 4096 && h <= 2304;
    };
    EXPECT_EQ(CaptureResolution::choice(true, 5120, 2880, onlyH264), (Choice{4096, 2304, CaptureCodec::h264, "avc1"}));
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], std::make_pair(CaptureCodec::hevc, std::int64_t{5120}));
    EXPECT_EQ(asked[1], std::make_pair(CaptureCodec::hevc, std::int64_t{3840}));
}

}  // namespace
}  // namespace qm
