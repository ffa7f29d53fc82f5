#include "platform/speech/voiced_regions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace qm {
namespace {

constexpr int rate = 16000;

std::size_t at(double seconds) { return static_cast<std::size_t>(std::lround(seconds * rate)); }

// A sung vowel: a 120 Hz voice with its first harmonics, from `from` to `to` seconds.
void addVowel(std::vector<float>& v, double from, double to, float level = 0.3f) {
    for (std::size_t i = at(from); i < at(to) && i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double s = 0;
        for (int h = 1; h <= 8; ++h) s += std::sin(2 * std::numbers::pi * 120 * h * t) / h;
        v[i] += static_cast<float>(level * 0.5 * s);
    }
}

void addNoise(std::vector<float>& v, double from, double to, float level, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::normal_distribution<float> normal(0.0f, level);
    for (std::size_t i = at(from); i < at(to) && i < v.size(); ++i) v[i] += normal(random);
}

// Hum and rumble: mains hum with a low drone, steady over the whole stretch.
void addHum(std::vector<float>& v, float level) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        v[i] += static_cast<float>(level * (std::sin(2 * std::numbers::pi * 50 * t) + 0.5 * std::sin(2 * std::numbers::pi * 100 * t)));
    }
}

// The region of a vowel from `from` to `to` s: its first loud frame starts 20 ms before it
// (10 ms frame steps, 30 ms frames), its last 10 ms before its end; then the padding.
SampleRange padded(double from, double to) {
    return {at(from - 0.02 - VoicedRegions::leadIn), at(to - 0.01 + 0.03 + VoicedRegions::tail)};
}

TEST(VoicedRegionsTest, OnlyVoicedSoundAboveTheTracksOwnFloorIsSpeech) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::vector<SampleRange> expected;
    };
    std::vector<float> silence(at(3));
    auto noise = silence;
    addNoise(noise, 0, 3, 0.2f);
    auto hum = silence;
    addHum(hum, 0.2f);
    auto clicks = silence;  // key clicks: short loud bursts of noise
    for (double t = 0.3; t < 2.8; t += 0.25) addNoise(clicks, t, t + 0.015, 0.6f, static_cast<unsigned>(t * 100));
    auto burst = silence;   // a hiss of half a second in a quiet track
    addNoise(burst, 1.0, 1.5, 0.3f);
    auto vowel = silence;
    addVowel(vowel, 1.0, 1.5);
    auto two = silence;
    addVowel(two, 0.5, 0.9);
    addVowel(two, 2.0, 2.4);
    auto close = silence;   // a pause shorter than the bridge stays inside one region
    addVowel(close, 0.5, 0.9);
    addVowel(close, 1.1, 1.5);
    auto noisyVowel = silence;
    addNoise(noisyVowel, 0, 3, 0.01f);
    addVowel(noisyVowel, 1.0, 1.5);
    auto atEdges = silence;
    addVowel(atEdges, 0.0, 0.4);
    addVowel(atEdges, 2.6, 3.0);
    const std::vector<Case> cases{
        {"empty", {}, {}},
        {"silence", silence, {}},
        {"steady noise", noise, {}},
        {"hum", hum, {}},
        {"clicks", clicks, {}},
        {"a hiss", burst, {}},
        {"a vowel, padded", vowel, {padded(1.0, 1.5)}},
        {"two vowels apart", two, {padded(0.5, 0.9), padded(2.0, 2.4)}},
        {"two vowels close", close, {{padded(0.5, 0.9).start, padded(1.1, 1.5).end}}},
        {"a vowel in light noise", noisyVowel, {padded(1.0, 1.5)}},
        {"vowels at both ends, cut to the track", atEdges, {{0, padded(0.0, 0.4).end}, {padded(2.6, 3.0).start, at(3)}}},
    };
    for (const auto& c : cases) {
        const auto regions = VoicedRegions::find(c.samples, rate);
        ASSERT_EQ(regions.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < regions.size(); ++i) {
            // Frame edges fall on 10 ms steps: allow one step either way.
            EXPECT_NEAR(static_cast<double>(regions[i].start), static_cast<double>(c.expected[i].start), at(0.011)) << c.name;
            EXPECT_NEAR(static_cast<double>(regions[i].end), static_cast<double>(c.expected[i].end), at(0.011)) << c.name;
        }
    }
}

TEST(VoicedRegionsTest, AVoiceIsPeriodicNoiseIsNot) {
    std::vector<float> voice(at(0.1)), noise(at(0.1)), silence(at(0.1));
    addVowel(voice, 0, 0.1);
    addNoise(noise, 0, 0.1, 0.3f);
    EXPECT_TRUE(VoicedRegions::isVoiced(voice, 0, rate));
    EXPECT_FALSE(VoicedRegions::isVoiced(noise, 0, rate));
    EXPECT_FALSE(VoicedRegions::isVoiced(silence, 0, rate));
    EXPECT_FALSE(VoicedRegions::isVoiced(voice, voice.size() - 10, rate));  // too near the end to judge
}

}  // namespace
}  // namespace qm
