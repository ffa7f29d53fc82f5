#pragma once
// How far recognised text is from what was said: the word edit distance (substitutions,
// insertions, deletions) over the number of words said. Words are compared in lower case,
// without the punctuation around them.
#include <string>
#include <vector>

namespace qm {

struct WordErrorRate {
    // The words of `text`: cut at white space, lower-cased, letters, digits and apostrophes
    // kept; pieces left empty are dropped.
    static std::vector<std::string> words(const std::string& text);
    // Edits turning `reference` into `hypothesis`.
    static std::size_t edits(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis);
    // edits / reference length; 0 for two empty texts, and the hypothesis' length for an
    // empty reference.
    static double of(const std::string& reference, const std::string& hypothesis);
};

}  // namespace qm
