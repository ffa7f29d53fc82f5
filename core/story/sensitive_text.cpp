#include "core/story/sensitive_text.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "core/model/log.hpp"

namespace qm {

std::string_view title(SensitiveKind kind) {
    switch (kind) {
        case SensitiveKind::email: return "Email address";
        case SensitiveKind::apiKey: return "API key";
        case SensitiveKind::token: return "Secret or token";
        case SensitiveKind::jwt: return "Access token";
        case SensitiveKind::card: return "Card number";
    }
    return {};
}

namespace {

struct PatternRow {
    SensitiveKind kind;
    std::unique_ptr<icu::RegexPattern> pattern;
};

// Earlier rows win overlaps: the specific forms come before the generic card and token rows.
std::vector<PatternRow> buildTable() {
    struct Source {
        SensitiveKind kind;
        const char* expression;
        uint32_t flags;
    };
    static const Source sources[] = {
        {SensitiveKind::email, R"([A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,})", UREGEX_CASE_INSENSITIVE},
        {SensitiveKind::jwt, R"(eyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,})", 0},
        // Access key IDs.
        {SensitiveKind::apiKey, R"(\bAKIA[0-9A-Z]{16}\b)", 0},
        // Secret, publishable and restricted keys, live or test mode.
        {SensitiveKind::apiKey, R"(\b(?:sk|pk|rk)_(?:live|test)_[A-Za-z0-9]{10,})", 0},
        // Secret keys of the hosted language-model service.
        {SensitiveKind::apiKey, R"(\bsk-[A-Za-z0-9_-]{16,})", 0},
        // Personal, OAuth, user-to-server, server-to-server and refresh tokens of the code host.
        {SensitiveKind::apiKey, R"(\bgh[pousr]_[A-Za-z0-9]{20,})", 0},
        // Cloud API keys.
        {SensitiveKind::apiKey, R"(\bAIza[A-Za-z0-9_-]{30,})", 0},
        // Chat workspace tokens: bot, user, app and refresh.
        {SensitiveKind::apiKey, R"(\bxox[bpar]-[A-Za-z0-9-]{10,})", 0},
        {SensitiveKind::card, R"(\b(?:\d[ -]?){12,18}\d\b)", 0},
        {SensitiveKind::token, R"([A-Za-z0-9+/=_-]{32,})", 0},
    };
    std::vector<PatternRow> table;
    for (const Source& source : sources) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError{};
        std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(source.expression), source.flags, parseError, status));
        if (U_FAILURE(status) || !pattern) {
            // The expressions are constants: failing to compile one is a defect of this program.
            logError("QMCore/Redaction", std::string("Unexpected error: cannot compile the pattern ") +
                                             source.expression + " (" + u_errorName(status) + ")");
            std::abort();
        }
        table.push_back({source.kind, std::move(pattern)});
    }
    return table;
}

const std::vector<PatternRow>& patternTable() {
    static const std::vector<PatternRow> table = buildTable();
    return table;
}

constexpr std::size_t kNoPosition = std::numeric_limits<std::size_t>::max();

// The text as UTF-16, with the UTF-8 byte offset at which each unit's code point starts
// (kNoPosition for the second unit of a surrogate pair, where no UTF-8 position exists).
struct Utf16Text {
    std::u16string units;
    std::vector<std::size_t> byteOffsets;  // one more entry than units: the text's end
};

Utf16Text toUtf16(std::string_view text) {
    Utf16Text out;
    out.units.reserve(text.size());
    out.byteOffsets.reserve(text.size() + 1);
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const auto start = static_cast<std::size_t>(i);
        UChar32 c;
        U8_NEXT(text.data(), i, length, c);
        if (c < 0) c = 0xFFFD;  // an ill-formed sequence reads as one replacement character
        if (U16_LENGTH(c) == 1) {
            out.units.push_back(static_cast<char16_t>(c));
            out.byteOffsets.push_back(start);
        } else {
            out.units.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.units.push_back(static_cast<char16_t>(U16_TRAIL(c)));
            out.byteOffsets.push_back(start);
            out.byteOffsets.push_back(kNoPosition);
        }
    }
    out.byteOffsets.push_back(text.size());
    return out;
}

std::vector<UChar32> codePoints(const std::u16string& units, int32_t start, int32_t end) {
    std::vector<UChar32> out;
    int32_t i = start;
    while (i < end) {
        UChar32 c;
        U16_NEXT(units.data(), i, end, c);
        out.push_back(c);
    }
    return out;
}

// The mod-10 check over the digits of the match; separators are ignored.
bool passesCardCheck(const std::vector<UChar32>& characters) {
    std::vector<int> digits;
    for (UChar32 c : characters) {
        const int value = u_charDigitValue(c);
        if (value >= 0) digits.push_back(value);
    }
    if (digits.size() < 13 || digits.size() > 19) return false;
    int sum = 0;
    bool doubleIt = false;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        int d = *it;
        if (doubleIt) {
            d *= 2;
            if (d > 9) d -= 9;
        }
        sum += d;
        doubleIt = !doubleIt;
    }
    return sum % 10 == 0;
}

bool isNumeric(UChar32 c) {
    const int8_t type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// A long run of the token alphabet is a secret only when it looks random enough.
bool passesTokenTest(const std::vector<UChar32>& characters) {
    int letters = 0;
    int numbers = 0;
    bool upper = false;
    bool lower = false;
    std::set<UChar32> distinct;
    for (UChar32 c : characters) {
        if (u_isalpha(c)) ++letters;
        if (isNumeric(c)) ++numbers;
        if (u_isUUppercase(c)) upper = true;
        if (u_isULowercase(c)) lower = true;
        distinct.insert(c);
    }
    return letters > 7 && numbers > 3 && distinct.size() > 13 && ((upper && lower) || numbers > 7);
}

}  // namespace

std::vector<SensitiveMatch> SensitiveTextClassifier::matches(std::string_view text) {
    const std::vector<PatternRow>& table = patternTable();
    const Utf16Text utf16 = toUtf16(text);
    const icu::UnicodeString input(false, utf16.units.data(), static_cast<int32_t>(utf16.units.size()));

    std::vector<SensitiveMatch> accepted;
    for (const PatternRow& row : table) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> matcher(row.pattern->matcher(input, status));
        if (U_FAILURE(status) || !matcher) continue;
        while (matcher->find(status) && U_SUCCESS(status)) {
            const int32_t start = matcher->start(status);
            const int32_t end = matcher->end(status);
            if (U_FAILURE(status) || start < 0 || end < start) break;
            const std::size_t byteStart = utf16.byteOffsets[static_cast<std::size_t>(start)];
            const std::size_t byteEnd = utf16.byteOffsets[static_cast<std::size_t>(end)];
            if (byteStart == kNoPosition || byteEnd == kNoPosition) continue;
            const TextRange range{static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
            const bool overlaps = std::any_of(accepted.begin(), accepted.end(), [&](const SensitiveMatch& m) {
                return range.start < range.end && m.utf16Range.start < m.utf16Range.end &&
                       range.start < m.utf16Range.end && m.utf16Range.start < range.end;
            });
            if (overlaps) continue;
            if (row.kind == SensitiveKind::card || row.kind == SensitiveKind::token) {
                const auto characters = codePoints(utf16.units, start, end);
                if (row.kind == SensitiveKind::card && !passesCardCheck(characters)) continue;
                if (row.kind == SensitiveKind::token && !passesTokenTest(characters)) continue;
            }
            accepted.push_back({TextRange{byteStart, byteEnd}, range, row.kind});
        }
    }
    std::stable_sort(accepted.begin(), accepted.end(), [](const SensitiveMatch& a, const SensitiveMatch& b) {
        return a.utf16Range.start < b.utf16Range.start;
    });
    return accepted;
}

}  // namespace qm
