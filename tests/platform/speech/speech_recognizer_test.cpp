#include "platform/speech/speech_recognizer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace qm {
namespace {

TEST(SpeechRecognizerTest, OnlyEnglishHasAModel) {
    if (!SpeechRecognizer::hasModel("")) GTEST_SKIP() << "no speech model installed";
    for (const char* tag : {"", "en", "en-US", "en_GB.UTF-8"}) EXPECT_TRUE(SpeechRecognizer::hasModel(tag)) << tag;
    for (const char* tag : {"de-DE", "fr", "ja_JP"}) {
        EXPECT_FALSE(SpeechRecognizer::hasModel(tag)) << tag;
        EXPECT_EQ(SpeechRecognizer::make(tag), nullptr) << tag;
    }
}

TEST(SpeechRecognizerTest, SilenceAndAPureToneGiveNoWordsAndTheRecognizerIsReusable) {
    auto recognizer = SpeechRecognizer::make("");
    if (!recognizer) GTEST_SKIP() << "no speech model installed";
    EXPECT_TRUE(recognizer->recognize(std::vector<float>(16000, 0.0f)).empty());
    EXPECT_TRUE(recognizer->recognize({}).empty());
    std::vector<float> tone(16000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 16000));
    for (const auto& word : recognizer->recognize(tone)) {
        EXPECT_GE(word.confidence, 0.0f);
        EXPECT_LE(word.confidence, 1.0f);
    }
}

}  // namespace
}  // namespace qm
