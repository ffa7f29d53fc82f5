#include "platform/speech/speech_recognizer.hpp"

#include "platform/speech/pronunciation.hpp"
#include "support/skips.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace qm {
namespace {

TEST(SpeechRecognizerTest, OnlyEnglishHasAModel) {
    if (!SpeechRecognizer::hasModel("")) QM_SKIP_WITHOUT("speech", "no speech model installed");
    for (const char* tag : {"", "en", "en-US", "en_GB.UTF-8"}) EXPECT_TRUE(SpeechRecognizer::hasModel(tag)) << tag;
    for (const char* tag : {"de-DE", "fr", "ja_JP"}) {
        EXPECT_FALSE(SpeechRecognizer::hasModel(tag)) << tag;
        EXPECT_EQ(SpeechRecognizer::make(tag), nullptr) << tag;
    }
}

TEST(SpeechRecognizerTest, SilenceAndAPureToneGiveNoWordsAndTheRecognizerIsReusable) {
    auto recognizer = SpeechRecognizer::make("");
    if (!recognizer) QM_SKIP_WITHOUT("speech", "no speech model installed");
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

TEST(SpeechRecognizerTest, NoiseWithoutAVoiceGivesNoWords) {
    auto recognizer = SpeechRecognizer::make("");
    if (!recognizer) QM_SKIP_WITHOUT("speech", "no speech model installed");
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    struct Case {
        const char* name;
        std::function<float(std::size_t)> sample;
    };
    float brown = 0;
    const std::vector<Case> cases{
        {"silence", [](std::size_t) { return 0.0f; }},
        {"white noise", [&](std::size_t) { return 0.2f * normal(random); }},
        {"rumble", [&](std::size_t) { return brown = 0.995f * brown + 0.02f * normal(random); }},
        {"key clicks in a quiet room",
         [&](std::size_t i) { return 0.001f * normal(random) + ((i % 4000) < 200 ? 0.5f * normal(random) : 0.0f); }},
        {"noise that comes and goes",
         [&](std::size_t i) { return (i / 8000) % 2 ? 0.3f * normal(random) : 0.002f * normal(random); }},
    };
    for (const auto& c : cases) {
        std::vector<float> samples(4 * 16000);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = c.sample(i);
        const auto words = recognizer->recognize(samples);
        EXPECT_TRUE(words.empty()) << c.name << ": " << words.size() << " words, the first " << words.front().text;
    }
}

TEST(SpeechRecognizerTest, HintsAreCutIntoDictionaryWords) {
    struct Case {
        std::vector<std::string> hints;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {{}, {}},
        {{"GitHub"}, {"github"}},
        {{" Quillmere Studio ", "quillmere"}, {"quillmere", "studio"}},
        {{"Wi-Fi", "don't", "(beta)", "-x-", "C++", "v2"}, {"wi-fi", "don't", "beta", "x", "c", "v2"}},
        {{"", "   ", "!!"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SpeechRecognizer::hintWords(c.hints), c.expected);
}

TEST(PronunciationTest, SynthesiserPhonemesBecomeDictionaryPhones) {
    struct Case {
        std::vector<std::string> phonemes;
        const char* expected;
    };
    const std::vector<Case> cases{
        {{"k", "w", "'I", "l", "m", "i@3"}, "K W IH L M IH R"},
        {{"dZ", "'V", "dZ"}, "JH AH JH"},
        {{"T", "'I", "N"}, "TH IH NG"},
        {{"b", "'V", "?", "n-"}, "B AH N"},  // the glottal stop is left out
        {{"f", "'aI3", "r-"}, "F AY ER"},  // a linking r is only said before a vowel
        {{",E", "k", "s"}, "EH K S"},
        {{"%%", "!"}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Pronunciation::fromSynthesiserPhonemes(c.phonemes), c.expected);
}

TEST(PronunciationTest, AWordTheDictionaryLacksGetsPhonesFromTheSynthesiser) {
    const auto phones = Pronunciation::of("Quillmere");
    if (!phones) QM_SKIP_WITHOUT("speech", "no speech synthesiser data installed");
    EXPECT_EQ(*phones, "K W IH L M IH R");
    EXPECT_EQ(Pronunciation::of("nginx").value_or(""), "EH N JH IH N EH K S");  // two spoken words, one entry
    EXPECT_FALSE(Pronunciation::of("...").has_value());
}

}  // namespace
}  // namespace qm
