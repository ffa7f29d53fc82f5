#include "core/capture/capture_devices.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/capture/mic_level.hpp"

namespace qm {
namespace {

TEST(CaptureDevices, OwnInputNeedsTheDeviceNameAndASpace) {
    const std::vector<CaptureDeviceInfo> devices = {
        {"cam", "Studio iPhone Camera"}, {"mic", "Studio iPhone"}, {"mic15", "Studio iPhone15 Mic"}};
    EXPECT_TRUE(isOwnInput(devices, "cam", "Studio iPhone"));
    EXPECT_FALSE(isOwnInput(devices, "mic", "Studio iPhone"));
    EXPECT_FALSE(isOwnInput(devices, "mic15", "Studio iPhone"));
    EXPECT_FALSE(isOwnInput(devices, "gone", "Studio iPhone"));
}

FrameRateRange range(double minRate, double maxRate, FrameDuration minDuration, FrameDuration maxDuration) {
    return {minRate, maxRate, minDuration, maxDuration};
}

TEST(CaptureDevices, MinimumFrameDurationForThirtyFrames) {
    struct Case {
        std::vector<FrameRateRange> ranges;
        std::optional<FrameDuration> expected;
    };
    const std::vector<Case> cases = {
        {{range(1, 60, {1, 60}, {1, 1})}, FrameDuration{1, 30}},
        {{range(30, 30, {1, 30}, {1, 30})}, FrameDuration{1, 30}},
        {{range(29.97, 29.97, {1001, 30000}, {1001, 30000})}, FrameDuration{1001, 30000}},
        {{range(5, 25, {1, 25}, {1, 5})}, std::nullopt},
        // The narrowest range that reaches 30 wins.
        {{range(1, 120, {1, 120}, {1, 1}), range(15, 30, {1, 30}, {1, 15})}, FrameDuration{1, 30}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(minFrameDuration(cases[i].ranges, 30), cases[i].expected) << "case " << i;
}

TEST(CaptureDevices, CameraFormatClosestToFullHDWidth) {
    const auto fast = std::vector<FrameRateRange>{range(1, 30, {1, 30}, {1, 1})};
    const auto slow = std::vector<FrameRateRange>{range(1, 25, {1, 25}, {1, 1})};
    EXPECT_EQ(chooseCameraFormat({{4096, 2160, fast}, {1920, 1080, fast}, {1920, 1440, fast}}), 1u);
    EXPECT_EQ(chooseCameraFormat({{1920, 1080, slow}, {640, 480, fast}}), 1u);
    EXPECT_EQ(chooseCameraFormat({{1920, 1080, slow}}), std::nullopt);
    EXPECT_EQ(chooseCameraFormat({}), std::nullopt);
}

TEST(MicLevelMeter, SilenceReadsZeroAndLoudSoundRisesTowardOne) {
    MicLevelMeter meter;
    const std::vector<float> silence(480, 0.0f);
    EXPECT_FLOAT_EQ(MicLevelMeter::levelOf(silence), -120.0f);
    EXPECT_EQ(meter.update(silence, 0), 0.0f) << "the first buffer always publishes";

    std::vector<float> square(480);
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 24) % 2 ? 1.0f : -1.0f;
    EXPECT_NEAR(MicLevelMeter::levelOf(square), 0.0f, 1e-5);
    EXPECT_FALSE(meter.update(square, 10'000'000)) << "less than 1/30 s after the last publication";
    std::optional<float> value;
    for (int i = 2; i < 12; ++i) value = meter.update(square, i * 40'000'000LL).value_or(-1);
    EXPECT_GT(*value, 0.99f);
    EXPECT_LE(*value, 1.0f);
}

TEST(MicLevelMeter, FallsSlowerThanItRises) {
    MicLevelMeter meter;
    const std::vector<float> loud(480, 0.5f), quiet(480, 0.0f);
    meter.update(loud, 0);
    const float risen = meter.smoothed();
    EXPECT_NEAR(risen, 0.3f * -80.0f + 0.7f * MicLevelMeter::levelOf(loud), 1e-4);
    meter.update(quiet, 1);
    EXPECT_NEAR(meter.smoothed(), 0.85f * risen + 0.15f * -120.0f, 1e-4);
}

}  // namespace
}  // namespace qm
