#include "core/story/filler_words.hpp"

#include "core/model/text_cleaning.hpp"

namespace qm {

const std::unordered_set<std::string>& FillerWords::english() {
    static const std::unordered_set<std::string> words{"um", "umm", "uh", "uhh", "er", "erm",
                                                       "ah", "ahh", "hmm", "mm", "uh-huh"};
    return words;
}

bool FillerWords::isFiller(std::string_view text) {
    return english().count(canonicallyComposed(trimmingPunctuation(lowercased(text)))) > 0;
}

std::unordered_set<Uuid> FillerWords::fillerIDs(const Transcript& transcript) {
    std::unordered_set<Uuid> ids;
    for (const TranscriptWord& word : transcript.words)
        if (!word.isDeleted && isFiller(word.text)) ids.insert(word.id);
    return ids;
}

std::vector<TimeRange> FillerWords::longPauses(const Transcript& transcript, double threshold, double keep) {
    std::vector<const TranscriptWord*> kept;
    for (const TranscriptWord& word : transcript.words)
        if (!word.isDeleted) kept.push_back(&word);
    std::vector<TimeRange> out;
    for (std::size_t i = 1; i < kept.size(); ++i) {
        const TranscriptWord& a = *kept[i - 1];
        const TranscriptWord& b = *kept[i];
        if (b.start - a.end > threshold) out.push_back({a.end + keep / 2, b.start - keep / 2});
    }
    return out;
}

}  // namespace qm
