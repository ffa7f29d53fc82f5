#pragma once
// Pronunciations for words the recogniser's dictionary lacks (names, product words), in the
// dictionary's own phone set (the 39 US-English phones: "K W IH L M IH R").
#include <optional>
#include <string>
#include <vector>

namespace qm {

struct Pronunciation {
    // The phones of `word` as US English would say it, from the installed speech
    // synthesiser's letter-to-sound rules; absent when no synthesiser data is installed or
    // the word gives no phone (digits only, punctuation).
    static std::optional<std::string> of(const std::string& word);

    // The dictionary phones for one word's synthesiser phonemes, given one phoneme a token
    // ("k", "w", "'I", "aI3"): stress marks are dropped; glottal stops and linking r left out,
    // unknown phonemes skipped. Empty when nothing maps.
    static std::string fromSynthesiserPhonemes(const std::vector<std::string>& phonemes);
};

}  // namespace qm
