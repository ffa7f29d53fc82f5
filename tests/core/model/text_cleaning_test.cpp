#include "core/model/text_cleaning.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

// "e" + combining acute, a family emoji joined by zero-width joiners, and a flag: one
// character each, however many bytes and code points they take.
const std::string kAccent = "e\u0301";
const std::string kFamily = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
const std::string kFlag = "\U0001F1E9\U0001F1EA";

TEST(TextCleaning, CountsAndCutsUserPerceivedCharacters) {
    EXPECT_EQ(characterCount(""), 0u);
    EXPECT_EQ(characterCount("abc"), 3u);
    EXPECT_EQ(characterCount(kAccent + kFamily + kFlag), 3u);
    EXPECT_EQ(characterCount("\r\n"), 1u);
    EXPECT_EQ(characterPrefix("a" + kFamily + "b", 2), "a" + kFamily);
    EXPECT_EQ(characterPrefix("ab", 5), "ab");
    EXPECT_EQ(characterPrefix("ab", 0), "");
    EXPECT_EQ(lastCharacter("ok" + kAccent), kAccent);
    EXPECT_EQ(lastCharacter(""), "");
    // Ill-formed bytes count once each and are never split.
    EXPECT_EQ(characterCount(std::string("a\xFF" "b")), 3u);
}

TEST(TextCleaning, TrimsTheRightSets) {
    EXPECT_EQ(trimmingWhitespaceAndNewlines(" \t\n\u00A0x y\u2028\r\n "), "x y");
    EXPECT_EQ(trimmingWhitespace("\t x \n"), "x \n");
    EXPECT_EQ(trimmingWhitespace("\u3000x\u3000"), "x");
    EXPECT_EQ(trimmingTrailingWhitespace(" a \t"), " a");
    EXPECT_EQ(trimmingQuotes("\"'it's'\""), "it's");
    EXPECT_EQ(trimmingQuotes("\"\"\""), "");
}

TEST(TextCleaning, CleanedTitlesFollowTheOneRule) {
    const struct {
        std::string in;
        std::size_t limit;
        std::string out;
    } cases[] = {
        {"\"Intro\"", 60, "Intro"},
        {"  \"'\"  ", 60, ""},
        {"Setting up\nthe project", 60, "Setting up the project"},
        {"\n\"Quoted\"\n", 60, "Quoted"},
        // Quotes are trimmed after white space, so a quote behind a space stays inside.
        {"\" Hi \"", 60, " Hi "},
        {std::string(60, 'a'), 60, std::string(60, 'a')},
        {std::string(61, 'a'), 60, std::string(59, 'a') + "\u2026"},
        // Trailing spaces before the cut go; the result never exceeds the limit.
        {"abcd    efgh", 8, "abcd\u2026"},
        // The cut never splits a character.
        {"ab" + kFamily + kFamily + "cd", 4, "ab" + kFamily + "\u2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cleanedTitle(c.in, c.limit), c.out) << c.in;
        EXPECT_LE(characterCount(cleanedTitle(c.in, c.limit)), c.limit);
    }
}

TEST(TextCleaning, PhrasesBecomeSentences) {
    const std::pair<const char*, const char*> cases[] = {
        {"the file is not valid JSON (parse error at line 1, column 1)",
         "The file is not valid JSON (parse error at line 1, column 1)."},
        {"A preset has no \"id\"", "A preset has no \"id\"."},
        {"Already one.", "Already one."},
        {"why?", "Why?"},
        {"", ""},
        {"\u00e9t\u00e9", "\u00e9t\u00e9."},  // only ASCII letters change case
    };
    for (const auto& [phrase, sentence] : cases) EXPECT_EQ(asSentence(phrase), sentence) << phrase;
}

TEST(TextCleaning, CaseMappingIsFullAndLocaleIndependent) {
    EXPECT_EQ(lowercased("UMM..."), "umm...");
    EXPECT_EQ(lowercased("İ"), "i\u0307");
    EXPECT_EQ(uppercased("straße"), "STRASSE");
    EXPECT_EQ(uppercasingFirstCharacter("so today"), "So today");
    EXPECT_EQ(uppercasingFirstCharacter("\u00DFig"), "SSig");
    EXPECT_EQ(uppercasingFirstCharacter("\"so\""), "\"so\"");
    EXPECT_EQ(uppercasingFirstCharacter(""), "");
    EXPECT_EQ(canonicallyComposed(kAccent), "\u00E9");
}

}  // namespace
}  // namespace qm
