#include "platform/speech/speech_recognizer.hpp"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "platform/speech/pronunciation.hpp"
#include "platform/speech/voiced_regions.hpp"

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

std::vector<std::string> SpeechRecognizer::hintWords(const std::vector<std::string>& hints) {
    std::vector<std::string> words;
    for (const auto& hint : hints) {
        std::istringstream in(hint);
        for (std::string piece; in >> piece;) {
            std::string word;
            for (std::size_t i = 0; i < piece.size(); ++i) {
                const auto c = static_cast<unsigned char>(piece[i]);
                const bool inner = i > 0 && i + 1 < piece.size();
                if (std::isalnum(c) || (c >= 0x80) || ((c == '\'' || c == '-') && inner))
                    word.push_back(static_cast<char>(std::tolower(c)));
            }
            while (!word.empty() && (word.back() == '-' || word.back() == '\'')) word.pop_back();
            if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
        }
    }
    return words;
}

namespace {

// A file that is removed when it goes.
struct ScratchFile {
    std::filesystem::path path;
    ~ScratchFile() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove(path, ignored);
    }
};

// A unigram model in which every hint word and the sentence end are equally likely.
std::optional<std::filesystem::path> writeHintModel(const std::vector<std::string>& words, ScratchFile& file) {
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error);
    if (error) return std::nullopt;
    std::string name = (folder / "quillmere-hints-XXXXXX").string();
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0) return std::nullopt;
    file.path = name;
    std::ostringstream text;
    const double logProbability = -std::log10(static_cast<double>(words.size() + 1));
    text << "\\data\\\nngram 1=" << words.size() + 2 << "\n\n\\1-grams:\n";
    text << "-99 <s> 0\n" << logProbability << " </s> 0\n";
    for (const auto& word : words) text << logProbability << ' ' << word << " 0\n";
    text << "\n\\end\\\n";
    const std::string bytes = text.str();
    const bool written = ::write(descriptor, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(descriptor);
    if (!written) return std::nullopt;
    return file.path;
}

// The hint words the decoder can say: those in its dictionary, and those a pronunciation
// could be made for, added to it.
std::vector<std::string> pronounceableHints(ps_decoder_t* ps, const std::vector<std::string>& words) {
    std::vector<std::string> known;
    for (const auto& word : words) {
        if (ps_lookup_word(ps, word.c_str())) {
            known.push_back(word);
            continue;
        }
        const auto phones = Pronunciation::of(word);
        if (phones && ps_add_word(ps, word.c_str(), phones->c_str(), FALSE) >= 0) known.push_back(word);
    }
    return known;
}

}  // namespace

std::unique_ptr<SpeechRecognizer> SpeechRecognizer::make(const std::string& languageTag, const std::vector<std::string>& hints) {
    const auto files = modelFiles(languageTag);
    if (!files) return nullptr;
    silenceDecoderLog();
    const std::string hmm = files->acoustic.string(), lm = files->languageModel.string(), dict = files->dictionary.string();
    // No language model here: it is loaded below, with the hints folded in.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(), "-samprate",
                                   "16000", "-bestpath", "yes", "-remove_silence", "no", "-logfn", "/dev/null", nullptr);
    if (!config) return nullptr;
    auto decoder = std::make_unique<Decoder>();
    decoder->ps = ps_init(config);
    cmd_ln_free_r(config);  // the decoder keeps its own reference
    if (!decoder->ps) return nullptr;
    ps_decoder_t* ps = decoder->ps;

    ngram_model_t* general = ngram_model_read(ps_get_config(ps), lm.c_str(), NGRAM_AUTO, ps_get_logmath(ps));
    if (!general) return nullptr;
    ngram_model_t* model = general;
    const auto words = pronounceableHints(ps, hintWords(hints));
    if (!words.empty()) {
        ScratchFile file;
        ngram_model_t* hinted = nullptr;
        if (const auto path = writeHintModel(words, file))
            hinted = ngram_model_read(ps_get_config(ps), path->c_str(), NGRAM_ARPA, ps_get_logmath(ps));
        if (hinted) {
            ngram_model_t* models[] = {general, hinted};
            const char* names[] = {"general", "hints"};
            const float32 weights[] = {static_cast<float32>(1.0 - hintWeight), static_cast<float32>(hintWeight)};
            // The set holds references of its own to both models.
            if (ngram_model_t* set = ngram_model_set_init(ps_get_config(ps), models, const_cast<char**>(names), weights, 2)) {
                ngram_model_free(general);
                model = set;
            }
            ngram_model_free(hinted);
        }
    }
    const bool ready = ps_set_lm(ps, "words", model) == 0 && ps_set_search(ps, "words") == 0;
    ngram_model_free(model);  // the search keeps its own reference
    if (!ready) return nullptr;
    return std::unique_ptr<SpeechRecognizer>(new SpeechRecognizer(std::move(decoder)));
}

void SpeechRecognizer::decode(std::span<const float> samples, double offset, std::vector<RecognizedSegment>& words) {
    ps_decoder_t* ps = decoder_->ps;
    if (ps_start_utt(ps) < 0) throw SpeechRecognitionError("The speech recogniser could not start.");
    std::vector<int16> pcm(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float v = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        pcm[i] = static_cast<int16>(std::lround(v * 32767.0f));
    }
    // The whole region at once: the decoder then normalises it by its own mean.
    if (ps_process_raw(ps, pcm.data(), pcm.size(), FALSE, TRUE) < 0) {
        ps_end_utt(ps);
        throw SpeechRecognitionError("The speech recogniser could not decode the sound.");
    }
    if (ps_end_utt(ps) < 0) throw SpeechRecognitionError("The speech recogniser could not finish the utterance.");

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
        segment.timestamp = offset + first / framesPerSecond;
        segment.duration = (last - first + 1) / framesPerSecond;
        segment.confidence = std::isfinite(posterior) ? static_cast<float>(std::clamp(posterior, 0.0, 1.0)) : 0.0f;
        words.push_back(std::move(segment));
    }
}

std::vector<RecognizedSegment> SpeechRecognizer::recognize(std::span<const float> samples) {
    std::vector<RecognizedSegment> words;
    for (const auto& region : VoicedRegions::find(samples, sampleRate))
        decode(samples.subspan(region.start, region.end - region.start), static_cast<double>(region.start) / sampleRate, words);
    return words;
}

}  // namespace qm
