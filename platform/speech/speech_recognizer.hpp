#pragma once
// Recognition of spoken words, entirely on this computer. One recogniser holds one loaded
// model; it recognises one utterance at a time (callers that recognise at the same time make
// one recogniser each).
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm {

// One recognised word, with times relative to the start of the recognised samples.
struct RecognizedSegment {
    std::string text;
    double timestamp = 0;   // seconds
    double duration = 0;    // seconds
    float confidence = 0;   // 0 to 1
};

// A recogniser that failed while decoding.
struct SpeechRecognitionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SpeechRecognizer {
public:
    // The rate the recogniser takes its samples at.
    static constexpr int sampleRate = 16000;

    // Where the packaged US-English model lives; QM_SPEECH_MODEL_DIR overrides it.
    static std::filesystem::path defaultModelFolder();

    // Whether a model for `languageTag` (such as "en-US", "en", "de-DE") is installed;
    // an empty tag asks for the default model.
    static bool hasModel(const std::string& languageTag);

    // A recogniser for `languageTag` (empty for the default), or absent when no model for
    // that language is installed or it cannot be loaded. `hints` are words and phrases the
    // speaker is expected to say (names, product words): words the dictionary lacks are added
    // with a pronunciation of their own, and every hint word is made likelier in the
    // language model. A hint that cannot be pronounced is left out.
    static std::unique_ptr<SpeechRecognizer> make(const std::string& languageTag,
                                                  const std::vector<std::string>& hints = {});

    // The lower-case dictionary words of `hints`: each hint cut at white space, letters,
    // digits, apostrophes and inner hyphens kept, other characters dropped; in order, each
    // word once.
    static std::vector<std::string> hintWords(const std::vector<std::string>& hints);

    // Share of the language model given to the hint words together.
    static constexpr double hintWeight = 0.05;

    ~SpeechRecognizer();
    SpeechRecognizer(const SpeechRecognizer&) = delete;
    SpeechRecognizer& operator=(const SpeechRecognizer&) = delete;

    // The words of mono samples at `sampleRate` (nominally -1..1), in the order spoken.
    // Only the voiced regions (VoicedRegions) are decoded, each as an utterance of its own;
    // silences, breaths and noise markers are left out, and sound without speech gives an
    // empty list. Throws SpeechRecognitionError when decoding fails.
    std::vector<RecognizedSegment> recognize(std::span<const float> samples);

private:
    struct Decoder;
    explicit SpeechRecognizer(std::unique_ptr<Decoder> decoder);
    // Decodes one region as an utterance; its words' times start at `offset` seconds.
    void decode(std::span<const float> samples, double offset, std::vector<RecognizedSegment>& words);
    std::unique_ptr<Decoder> decoder_;
};

}  // namespace qm
