#include "platform/speech/speech_recognizer.hpp"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace qm {

namespace {

// Frames per second of the decoder (its default frame rate).
constexpr double framesPerSecond = 100;

std::string lowerPrimaryLanguage(const std::string& tag) {
    std::string language;
    for (const char c : tag) {
        if (c == '-' || c == '_' || c == '.' || c == '@') break;
        language.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return language;
}

struct ModelFiles {
    std::filesystem::path acoustic, languageModel, dictionary;
};

std::optional<ModelFiles> modelFiles(const std::string& languageTag) {
    const std::string language = lowerPrimaryLanguage(languageTag);
    if (!language.empty() && language != "en") return std::nullopt;  // only English is packaged
    const auto folder = SpeechRecognizer::defaultModelFolder();
    ModelFiles files{folder / "en-us", folder / "en-us.lm.bin", folder / "cmudict-en-us.dict"};
    std::error_code error;
    if (!std::filesystem::is_directory(files.acoustic, error) || !std::filesystem::is_regular_file(files.languageModel, error) ||
        !std::filesystem::is_regular_file(files.dictionary, error))
        return std::nullopt;
    return files;
}

// The decoder's own log goes nowhere; failures are reported through results.
void silenceDecoderLog() {
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

// "word(2)" names the second pronunciation of "word".
std::string plainWord(const char* word) {
    std::string text(word);
    if (const auto open = text.find('('); open != std::string::npos && open > 0 && text.back() == ')') text.resize(open);
    return text;
}

bool isFiller(const std::string& word) {
    return word.empty() || word.front() == '<' || word.front() == '[' || word.front() == '+';
}

}  // namespace

struct SpeechRecognizer::Decoder {
    ps_decoder_t* ps = nullptr;
    ~Decoder() {
        if (ps) ps_free(ps);
    }
};

SpeechRecognizer::SpeechRecognizer(std::unique_ptr<Decoder> decoder) : decoder_(std::move(decoder)) {}
SpeechRecognizer::~SpeechRecognizer() = default;

std::filesystem::path SpeechRecognizer::defaultModelFolder() {
    if (const char* custom = std::getenv("QM_SPEECH_MODEL_DIR"); custom && *custom) return custom;
    return "/usr/share/pocketsphinx/model/en-us";
}

bool SpeechRecognizer::hasModel(const std::string& languageTag) { return modelFiles(languageTag).has_value(); }

std::unique_ptr<SpeechRecognizer> SpeechRecognizer::make(const std::string& languageTag) {
    const auto files = modelFiles(languageTag);
    if (!files) return nullptr;
    silenceDecoderLog();
    const std::string hmm = files->acoustic.string(), lm = files->languageModel.string(), dict = files->dictionary.string();
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict", dict.c_str(),
                                   "-samprate", "16000", "-bestpath", "yes", "-remove_silence", "no", "-logfn", "/dev/null",
                                   nullptr);
    if (!config) return nullptr;
    auto decoder = std::make_unique<Decoder>();
    decoder->ps = ps_init(config);
    cmd_ln_free_r(config);  // the decoder keeps its own reference
    if (!decoder->ps) return nullptr;
    return std::unique_ptr<SpeechRecognizer>(new SpeechRecognizer(std::move(decoder)));
}

std::vector<RecognizedSegment> SpeechRecognizer::recognize(std::span<const float> samples) {
    ps_decoder_t* ps = decoder_->ps;
    if (ps_start_utt(ps) < 0) throw SpeechRecognitionError("The speech recogniser could not start.");
    std::vector<int16> pcm;
    constexpr std::size_t block = 4096;
    pcm.reserve(block);
    for (std::size_t at = 0; at < samples.size(); at += block) {
        const std::size_t n = std::min(block, samples.size() - at);
        pcm.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const float v = std::clamp(samples[at + i], -1.0f, 1.0f);
            pcm[i] = static_cast<int16>(std::lround(v * 32767.0f));
        }
        if (ps_process_raw(ps, pcm.data(), n, FALSE, FALSE) < 0) {
            ps_end_utt(ps);
            throw SpeechRecognitionError("The speech recogniser could not decode the sound.");
        }
    }
    if (ps_end_utt(ps) < 0) throw SpeechRecognitionError("The speech recogniser could not finish the utterance.");

    std::vector<RecognizedSegment> words;
    logmath_t* logmath = ps_get_logmath(ps);
    for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        const std::string word = plainWord(ps_seg_word(seg));
        if (isFiller(word)) continue;
        int first = 0, last = 0;
        ps_seg_frames(seg, &first, &last);
        int32 ascr = 0, lscr = 0, lback = 0;
        const int32 logPosterior = ps_seg_prob(seg, &ascr, &lscr, &lback);
        const double posterior = logmath_exp(logmath, logPosterior);
        RecognizedSegment segment;
        segment.text = word;
        segment.timestamp = first / framesPerSecond;
        segment.duration = (last - first + 1) / framesPerSecond;
        segment.confidence = std::isfinite(posterior) ? static_cast<float>(std::clamp(posterior, 0.0, 1.0)) : 0.0f;
        words.push_back(std::move(segment));
    }
    return words;
}

}  // namespace qm
