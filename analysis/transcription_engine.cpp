#include "analysis/transcription_engine.hpp"

#include <cmath>
#include <limits>
#include <memory>

#include "core/model/uuid.hpp"
#include "core/story/transcript_punctuation.hpp"
#include "platform/media/audio_samples.hpp"

namespace qm {

namespace {

// The temporary folder of one call, removed with everything in it when the call ends.
class TemporaryFolder {
public:
    TemporaryFolder() : path_(std::filesystem::temp_directory_path() / Uuid::random().toString()) {
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::optional<PocketSphinxEngine::ChunkRecognizer> installedRecognizer(const std::string& languageTag,
                                                                       const std::vector<std::string>& hints) {
    std::shared_ptr<SpeechRecognizer> recognizer = SpeechRecognizer::make(languageTag, hints);
    if (!recognizer) return std::nullopt;
    return [recognizer](std::span<const float> samples) { return recognizer->recognize(samples); };
}

}  // namespace

PocketSphinxEngine::PocketSphinxEngine() : factory_(installedRecognizer) {}

PocketSphinxEngine::PocketSphinxEngine(RecognizerFactory factory) : factory_(std::move(factory)) {}

std::vector<SampleChunk> PocketSphinxEngine::splitIntoChunks(std::span<const float> samples, int rate) {
    std::vector<SampleChunk> chunks;
    const std::size_t count = samples.size();
    if (count == 0 || rate <= 0) return chunks;
    const auto r = static_cast<std::size_t>(rate);
    const std::size_t maxLength = 55 * r, window = r / 10, half = r / 20;
    std::size_t start = 0;
    while (true) {
        if (count - start <= maxLength) {
            chunks.push_back({start, count});
            break;
        }
        const std::size_t spanEnd = start + 55 * r;
        float best = std::numeric_limits<float>::max();
        std::optional<std::size_t> bestStart;
        for (std::size_t ws = start + 45 * r; window > 0 && ws + window <= spanEnd; ws += window) {
            float sum = 0;
            for (std::size_t i = ws; i < ws + window; i += 8) sum += std::fabs(samples[i]);
            if (sum < best) {  // NaN never wins; on equal sums the earliest stays
                best = sum;
                bestStart = ws;
            }
        }
        const std::size_t cut = bestStart ? *bestStart + half : start + maxLength;
        chunks.push_back({start, cut});
        start = cut;
    }
    return chunks;
}

std::vector<TranscriptWord> PocketSphinxEngine::transcribe(const std::filesystem::path& audioURL,
                                                           const std::optional<std::string>& locale,
                                                           const std::vector<std::string>& hints,
                                                           const std::function<void(double)>& progress,
                                                           const CancellationCheck& isCancelled) {
    if (!requestAuthorization()) throw TranscriptionError::notAuthorized();
    std::optional<ChunkRecognizer> recognize;
    if (locale) recognize = factory_(*locale, hints);
    if (!recognize) recognize = factory_("", hints);
    if (!recognize) throw TranscriptionError::unavailable(TranscriptionError::noRecognizerMessage);

    const auto samples = loadMonoSamples(audioURL, sampleRate, isCancelled);
    if (samples.empty()) return {};
    const auto chunks = splitIntoChunks(samples, sampleRate);

    TemporaryFolder folder;
    std::vector<TranscriptWord> words;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        throwIfCancelled(isCancelled);
        const auto& chunk = chunks[i];
        const auto file = folder.path() / (std::to_string(i) + ".caf");
        writeMonoCAF(std::span<const float>(samples).subspan(chunk.start, chunk.end - chunk.start), file, sampleRate);
        const auto chunkSamples = loadMonoSamplesUninterrupted(file, sampleRate);
        const double offset = static_cast<double>(chunk.start) / sampleRate;
        for (const auto& segment : (*recognize)(chunkSamples)) {
            TranscriptWord word;
            word.id = Uuid::random();
            word.text = segment.text;
            word.start = segment.timestamp + offset;
            word.end = segment.timestamp + segment.duration + offset;
            word.confidence = static_cast<double>(segment.confidence);
            word.isDeleted = false;
            words.push_back(std::move(word));
        }
        if (progress) progress(static_cast<double>(i + 1) / static_cast<double>(chunks.size()));
    }
    TranscriptPunctuation::apply(words, hints);
    return words;
}

}  // namespace qm
