#pragma once
// Kept with the model, whose titles and names it cleans; captions and chapters use it as well.
// Text helpers for titles, captions and words: counting and cutting by user-perceived
// characters (extended grapheme clusters), trimming, case mapping and the one cleaning
// rule that turns AI or transcript text into a title. Texts are UTF-8; ill-formed bytes
// count as one replacement character each and are never split further.
#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool isValidUtf8(std::string_view text);

// Number of user-perceived characters.
std::size_t characterCount(std::string_view text);
// The first `count` user-perceived characters (the whole text when it is shorter).
std::string characterPrefix(std::string_view text, std::size_t count);
// The last user-perceived character, or the empty string.
std::string lastCharacter(std::string_view text);

// Trims white space and line breaks (tab to carriage return, next line, the line and
// paragraph separators and every space separator) from both ends.
std::string trimmingWhitespaceAndNewlines(std::string_view text);
// Trims spaces and tabs only (space separators and the tab), both ends; line breaks stay.
std::string trimmingWhitespace(std::string_view text);
// Trims spaces and tabs from the end only.
std::string trimmingTrailingWhitespace(std::string_view text);
// Trims straight double and single quotes from both ends, as many as there are.
std::string trimmingQuotes(std::string_view text);
// Trims punctuation (the Unicode punctuation categories) from both ends.
std::string trimmingPunctuation(std::string_view text);

// A phrase made a sentence: its first letter upper case (ASCII) and a full stop at its end
// unless it ends with one, "!" or "?". "the file is not valid JSON" → "The file is not valid JSON."
std::string asSentence(std::string_view phrase);

// A text longer than `limit` characters keeps its first limit - 1 characters, loses
// trailing spaces and tabs and ends with "…"; a shorter one is returned unchanged.
std::string truncatedToLimit(std::string_view text, std::size_t limit);

// The cleaning of titles and summaries: line feeds become spaces, white space and line
// breaks are trimmed, straight quotes are trimmed, then the text is cut to `limit`.
std::string cleanedTitle(std::string_view text, std::size_t limit);

// Full Unicode case mapping, independent of the user's locale.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
// The first user-perceived character upper-cased, the rest unchanged.
std::string uppercasingFirstCharacter(std::string_view text);

// Canonical composition (NFC), so that canonically equivalent texts compare equal.
std::string canonicallyComposed(std::string_view text);

}  // namespace qm
