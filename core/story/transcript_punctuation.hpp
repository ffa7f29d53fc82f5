#pragma once
// Punctuation and capital letters for recognised words, which the recogniser gives as bare
// lower-case dictionary words. Sentences are found from the pauses between the words:
//   - a pause of sentenceGap or more (and the end of the list) ends a sentence, with a
//     question mark when the sentence opens as a question ("what is", "how do", "can you",
//     "is it", "what's"), else a full stop;
//   - a pause of commaGap or more inside a sentence of at least three words so far adds a
//     comma, unless the word before it leads on ("the", "to", "and": a hesitation);
//   - a sentence starts with a capital letter; "i" and its contractions are capitalised, and
//     so are the names of days and months (but not "may" and "march");
//   - words of the user's hints take the hint's own spelling ("github" becomes "GitHub"); a
//     hint of several words only where all its words follow each other.
// Words that already end in punctuation keep it. Stateless.
#include <string>
#include <vector>

#include "core/model/transcript.hpp"

namespace qm {

struct TranscriptPunctuation {
    static constexpr double sentenceGap = 0.6;  // seconds
    static constexpr double commaGap = 0.3;     // seconds

    // `words` in time order; only their texts change.
    static void apply(std::vector<TranscriptWord>& words, const std::vector<std::string>& hints);
};

}  // namespace qm
