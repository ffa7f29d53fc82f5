#include "core/model/text_cleaning.hpp"

#include <memory>
#include <utility>

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace qm {
namespace {

// One character break iterator per thread: creating one is far dearer than reusing it.
icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return iterator.get();
}

// Calls body(byteOffset) for every character boundary after the start, in order, until
// body returns false. Falls back to code points if the break iterator is unavailable.
template <class Body>
void forEachBoundary(std::string_view text, Body body) {
    if (text.empty()) return;
    icu::BreakIterator* breaks = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = breaks ? utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status) : nullptr;
    if (breaks == nullptr || U_FAILURE(status) || ut == nullptr) {
        if (ut) utext_close(ut);
        int32_t i = 0;
        const auto length = static_cast<int32_t>(text.size());
        while (i < length) {
            UChar32 c;
            U8_NEXT(text.data(), i, length, c);
            (void)c;
            if (!body(static_cast<std::size_t>(i))) return;
        }
        return;
    }
    breaks->setText(ut, status);
    breaks->first();
    for (int32_t b = breaks->next(); b != icu::BreakIterator::DONE; b = breaks->next())
        if (!body(static_cast<std::size_t>(b))) break;
    // Detach the iterator from the text before the text goes away.
    UText* empty = utext_openUTF8(nullptr, "", 0, &status);
    breaks->setText(empty, status);
    utext_close(empty);
    utext_close(ut);
}

bool isWhitespace(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }

bool isWhitespaceOrNewline(UChar32 c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029 || u_charType(c) == U_SPACE_SEPARATOR;
}

template <class Predicate>
std::string trimming(std::string_view text, Predicate trims, bool leading, bool trailing) {
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    int32_t end = length;
    if (leading) {
        while (begin < end) {
            int32_t next = begin;
            UChar32 c;
            U8_NEXT(text.data(), next, length, c);
            if (c < 0 || !trims(c)) break;
            begin = next;
        }
    }
    if (trailing) {
        while (end > begin) {
            int32_t previous = end;
            UChar32 c;
            U8_PREV(text.data(), begin, previous, c);
            if (c < 0 || !trims(c)) break;
            end = previous;
        }
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

template <class Map>
std::string mapped(std::string_view text, Map map) {
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    map(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, status);
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

}  // namespace

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    forEachBoundary(text, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string characterPrefix(std::string_view text, std::size_t count) {
    if (count == 0) return {};
    std::size_t seen = 0;
    std::size_t cut = text.size();
    forEachBoundary(text, [&](std::size_t boundary) {
        if (++seen == count) {
            cut = boundary;
            return false;
        }
        return true;
    });
    return std::string(text.substr(0, cut));
}

std::string lastCharacter(std::string_view text) {
    std::size_t previous = 0;
    std::size_t last = 0;
    forEachBoundary(text, [&](std::size_t boundary) {
        previous = last;
        last = boundary;
        return true;
    });
    return std::string(text.substr(previous, last - previous));
}

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    return trimming(text, isWhitespaceOrNewline, true, true);
}

std::string trimmingWhitespace(std::string_view text) { return trimming(text, isWhitespace, true, true); }

std::string trimmingTrailingWhitespace(std::string_view text) { return trimming(text, isWhitespace, false, true); }

std::string trimmingQuotes(std::string_view text) {
    return trimming(text, [](UChar32 c) { return c == '"' || c == '\''; }, true, true);
}

std::string trimmingPunctuation(std::string_view text) {
    return trimming(text, [](UChar32 c) { return u_ispunct(c) != 0; }, true, true);
}

std::string truncatedToLimit(std::string_view text, std::size_t limit) {
    if (characterCount(text) <= limit) return std::string(text);
    std::string cut = limit > 0 ? characterPrefix(text, limit - 1) : std::string();
    return trimmingTrailingWhitespace(cut) + "\u2026";
}

std::string cleanedTitle(std::string_view text, std::size_t limit) {
    std::string oneLine(text);
    for (char& c : oneLine)
        if (c == '\n') c = ' ';
    return truncatedToLimit(trimmingQuotes(trimmingWhitespaceAndNewlines(oneLine)), limit);
}

std::string lowercased(std::string_view text) {
    return mapped(text, [](icu::StringPiece in, icu::ByteSink& sink, UErrorCode& status) {
        icu::CaseMap::utf8ToLower("", 0, in, sink, nullptr, status);
    });
}

std::string uppercased(std::string_view text) {
    return mapped(text, [](icu::StringPiece in, icu::ByteSink& sink, UErrorCode& status) {
        icu::CaseMap::utf8ToUpper("", 0, in, sink, nullptr, status);
    });
}

std::string uppercasingFirstCharacter(std::string_view text) {
    const std::string first = characterPrefix(text, 1);
    return uppercased(first) + std::string(text.substr(first.size()));
}

std::string canonicallyComposed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) return std::string(text);
    return mapped(text, [nfc](icu::StringPiece in, icu::ByteSink& sink, UErrorCode& st) {
        nfc->normalizeUTF8(0, in, sink, nullptr, st);
    });
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        if (length == 2 && c < 0xC2) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
        if (length == 3) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return false;
        }
        if (length == 4) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            if (c > 0xF4 || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) return false;
        }
        i += length;
    }
    return true;
}

std::string asSentence(std::string_view phrase) {
    std::string text(phrase);
    if (text.empty()) return text;
    if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    const char last = text.back();
    if (last != '.' && last != '!' && last != '?') text += '.';
    return text;
}

}  // namespace qm
