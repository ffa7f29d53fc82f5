#pragma once
// Finds stretches of steady typing in a key log that the editor can offer to speed up.
#include <vector>

#include "core/model/geometry.hpp"
#include "core/package/key_log.hpp"

namespace qm {

struct TypingSuggestion {
    TimeRange range;            // first key to last key + 0.1 s, source seconds
    double keysPerSecond = 0;   // keys in the burst / length of `range`
    double suggestedSpeed = 2;  // 2 to 4

    friend bool operator==(const TypingSuggestion&, const TypingSuggestion&) = default;
};

struct TypingDetector {
    static constexpr double maxGap = 1.2;       // seconds between keys of one burst
    static constexpr double minDuration = 2.5;  // seconds
    static constexpr double minRate = 2.5;      // keys per second

    // Bursts of typing keys (no shortcut modifier, no repeat, no navigation key), in time
    // order; `events` must be in time order, as the key log codec gives them.
    static std::vector<TypingSuggestion> detect(const std::vector<KeyEvent>& events);
};

}  // namespace qm
