#pragma once
// Speech to timed words, on this computer only: no audio ever leaves the machine. The editor
// holds any engine through TranscriptionEngine; the one engine here runs PocketSphinx.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/model/transcript.hpp"
#include "platform/speech/speech_recognizer.hpp"
#include "core/model/cancellation.hpp"

namespace qm {

// The engine's own failures; what() is the sentence shown to the user.
struct TranscriptionError : std::runtime_error {
    enum class Kind { notAuthorized, unavailable };

    static TranscriptionError notAuthorized() {
        return {Kind::notAuthorized,
                "Speech recognition isn't allowed. You can turn it on in your desktop's privacy settings."};
    }
    static TranscriptionError unavailable(const std::string& message) { return {Kind::unavailable, message}; }

    static constexpr const char* noRecognizerMessage = "Speech recognition isn't available for this language.";
    static constexpr const char* notOnDeviceMessage =
        "On-device speech recognition isn't available for this language. Recordings stay on this computer, so server "
        "recognition is not used.";

    Kind kind;

private:
    TranscriptionError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
};

class TranscriptionEngine {
public:
    virtual ~TranscriptionEngine() = default;
    // A stable identifier of the engine, stored with the transcript.
    virtual std::string id() const = 0;
    // The words of the first sound track of `audioURL`, with times in seconds of the track.
    // `locale` absent means the default language; `hints` are words and phrases to prefer;
    // `progress` gets a fraction after each chunk of the track (from this thread).
    virtual std::vector<TranscriptWord> transcribe(const std::filesystem::path& audioURL,
                                                   const std::optional<std::string>& locale,
                                                   const std::vector<std::string>& hints,
                                                   const std::function<void(double)>& progress,
                                                   const CancellationCheck& isCancelled) = 0;
};

// A half-open range [start, end) of sample indices.
struct SampleChunk {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const SampleChunk&, const SampleChunk&) = default;
};

class PocketSphinxEngine : public TranscriptionEngine {
public:
    static constexpr const char* engineID = "pocketsphinx";
    static constexpr int sampleRate = 16000;

    // Recognises one chunk of 16 kHz mono sound; times relative to the chunk's start.
    using ChunkRecognizer = std::function<std::vector<RecognizedSegment>(std::span<const float>)>;
    // Makes a recogniser for a language tag (empty for the default) that expects the hint
    // words and phrases, or none for a language without a model.
    using RecognizerFactory =
        std::function<std::optional<ChunkRecognizer>(const std::string& languageTag, const std::vector<std::string>& hints)>;

    // With the installed PocketSphinx models.
    PocketSphinxEngine();
    // With another recogniser (tests).
    explicit PocketSphinxEngine(RecognizerFactory factory);

    std::string id() const override { return engineID; }

    // Recognition needs no permission on this system: always true.
    static bool requestAuthorization() { return true; }

    // Cuts a track into chunks of at most 55 s: each cut lies in the middle of the quietest
    // tenth of a second between 45 and 55 s into the chunk (the quietness judged from every
    // 8th sample; the earliest of equal windows wins). A last chunk of exactly 55 s is kept.
    static std::vector<SampleChunk> splitIntoChunks(std::span<const float> samples, int rate);

    // Loads the track at 16 kHz, cuts it, writes each chunk as a file into a temporary
    // folder of its own (removed on every exit), recognises the chunks one after another and
    // shifts their words onto the track's time line. The recogniser is made for the hints;
    // the words get their punctuation and capitals (TranscriptPunctuation) at the end.
    std::vector<TranscriptWord> transcribe(const std::filesystem::path& audioURL, const std::optional<std::string>& locale,
                                           const std::vector<std::string>& hints,
                                           const std::function<void(double)>& progress,
                                           const CancellationCheck& isCancelled) override;

private:
    RecognizerFactory factory_;
};

}  // namespace qm
