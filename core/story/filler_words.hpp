#pragma once
// Hesitation words ("um", "uh" and the like) and long silences in a transcript, for the
// transcript sheet's clean-up commands. Stateless; the word set is built once and shared.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/model/geometry.hpp"
#include "core/model/transcript.hpp"
#include "core/model/uuid.hpp"

namespace qm {

struct FillerWords {
    // The eleven English fillers, lower case. Built on first use; safe from any thread.
    static const std::unordered_set<std::string>& english();

    // True when the text, lower-cased and stripped of punctuation at both ends (white space
    // is kept), is one of the fillers, compared by canonical equivalence.
    static bool isFiller(std::string_view text);

    // The ids of the words that are not deleted and are fillers.
    static std::unordered_set<Uuid> fillerIDs(const Transcript& transcript);

    // For each pair of neighbouring kept words (stored order) further apart than
    // `threshold`, the silence between them less keep / 2 at each side, in source seconds.
    static std::vector<TimeRange> longPauses(const Transcript& transcript, double threshold, double keep);
};

}  // namespace qm
