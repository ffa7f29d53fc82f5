#pragma once
// The kinds of secret that must not be published, one secret seen on screen, and the
// classifier that finds secrets in a line of recognised text.
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/geometry.hpp"
#include "core/model/json_coding.hpp"

namespace qm {

enum class SensitiveKind { email, apiKey, token, jwt, card };

template <>
struct EnumStrings<SensitiveKind> {
    static constexpr std::array<std::pair<SensitiveKind, std::string_view>, 5> names{{
        {SensitiveKind::email, "email"},
        {SensitiveKind::apiKey, "apiKey"},
        {SensitiveKind::token, "token"},
        {SensitiveKind::jwt, "jwt"},
        {SensitiveKind::card, "card"},
    }};
};

// The words shown for a kind; also the label of the mask region that hides it.
std::string_view title(SensitiveKind kind);

// One secret found in one sampled frame.
struct SensitiveDetection {
    double t = 0;     // source seconds of the frame
    Rect2 rect;       // the matched characters, fractions of the frame
    SensitiveKind kind = SensitiveKind::email;

    friend bool operator==(const SensitiveDetection&, const SensitiveDetection&) = default;
};

// A half-open range of positions in a text.
struct TextRange {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// One secret in a text. `range` counts UTF-8 bytes of the text given (cut it out with
// substr); `utf16Range` counts UTF-16 code units, the positions text recognisers and
// toolkits that store text as UTF-16 use.
struct SensitiveMatch {
    TextRange range;
    TextRange utf16Range;
    SensitiveKind kind = SensitiveKind::email;
    friend bool operator==(const SensitiveMatch&, const SensitiveMatch&) = default;
};

struct SensitiveTextClassifier {
    // Every secret in the UTF-8 text, ordered by position, never overlapping: patterns are
    // tried in a fixed order and an earlier accepted match wins. Safe from any thread.
    static std::vector<SensitiveMatch> matches(std::string_view text);
};

}  // namespace qm
