#include "core/capture/sound_mixer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qm {
namespace {

TEST(SoundMixer, AddsStreamsAtTheirTimesAndHandsOutWhatLiesBehind) {
    SoundMixer mixer(1, 48000, 100);
    const std::vector<float> ones(200, 1.0f), halves(200, 0.5f);
    mixer.add(1, ones, 1000);
    mixer.add(2, halves, 1100);  // overlaps the second half of the first stream
    const auto ready = mixer.takeReady();
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->startFrame, 1000);
    ASSERT_EQ(ready->samples.size(), 200u);  // up to 1300 - 100
    EXPECT_FLOAT_EQ(ready->samples[50], 1.0f);
    EXPECT_FLOAT_EQ(ready->samples[150], 1.5f);
    const auto rest = mixer.takeAll();
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->startFrame, 1200);
    EXPECT_EQ(rest->samples.size(), 100u);
    EXPECT_FLOAT_EQ(rest->samples[0], 0.5f);
    EXPECT_FALSE(mixer.takeAll());
}

TEST(SoundMixer, JitterFollowsOnAndLateSoundIsDropped) {
    SoundMixer mixer(2, 48000, 0);
    const std::vector<float> block(2 * 480, 0.25f);
    mixer.add(7, block, 0);
    mixer.add(7, block, 480 + 300);  // 6 ms late: follows on at 480
    const auto all = mixer.takeAll();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->samples.size(), 2u * 960);
    mixer.add(9, block, 0);  // sound for what was handed out already
    EXPECT_FALSE(mixer.takeAll());
    mixer.add(8, block, 5000);  // a gap becomes silence
    const auto gap = mixer.takeAll();
    ASSERT_TRUE(gap);
    EXPECT_EQ(gap->startFrame, 960);
    EXPECT_FLOAT_EQ(gap->samples[0], 0.0f);
    EXPECT_FLOAT_EQ(gap->samples.back(), 0.25f);
}

}  // namespace
}  // namespace qm
