#include "core/story/sensitive_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace qm {
namespace {

struct Found {
    std::string text;
    SensitiveKind kind;
    friend bool operator==(const Found&, const Found&) = default;
};

std::ostream& operator<<(std::ostream& os, const Found& f) { return os << toString(f.kind) << ":" << f.text; }

std::vector<Found> found(const std::string& text) {
    std::vector<Found> out;
    for (const SensitiveMatch& m : SensitiveTextClassifier::matches(text))
        out.push_back({text.substr(m.range.start, m.range.end - m.range.start), m.kind});
    return out;
}

TEST(SensitiveKind, StoredFormsAndTitles) {
    const struct {
        SensitiveKind kind;
        std::string_view stored;
        std::string_view title;
    } rows[] = {
        {SensitiveKind::email, "email", "Email address"}, {SensitiveKind::apiKey, "apiKey", "API key"},
        {SensitiveKind::token, "token", "Secret or token"}, {SensitiveKind::jwt, "jwt", "Access token"},
        {SensitiveKind::card, "card", "Card number"},
    };
    ASSERT_EQ(allCases<SensitiveKind>().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(allCases<SensitiveKind>()[i], rows[i].kind);
        EXPECT_EQ(toString(rows[i].kind), rows[i].stored);
        EXPECT_EQ(title(rows[i].kind), rows[i].title);
    }
    EXPECT_FALSE(fromString<SensitiveKind>("Email").has_value());
}

TEST(SensitiveTextClassifier, FindsEachKindOnceAndLeavesPlainTextAlone) {
    const std::string jwt =
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0."
        "dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U";
    const std::string stripe = "sk_test_4eC39HqLyjWDarjtT1zdp7dc9aQ2xYzW";  // 40 characters
    ASSERT_EQ(stripe.size(), 40u);
    const struct {
        std::string text;
        std::vector<Found> expected;
    } cases[] = {
        {"", {}},
        {"Nothing to hide here, just 42 apples.", {}},
        {"mail me at jane.doe+work@example.co.uk today", {{"jane.doe+work@example.co.uk", SensitiveKind::email}}},
        {"JANE@EXAMPLE.COM", {{"JANE@EXAMPLE.COM", SensitiveKind::email}}},
        {"jane@example.c", {}},
        {"id AKIAIOSFODNN7EXAMPLE.", {{"AKIAIOSFODNN7EXAMPLE", SensitiveKind::apiKey}}},
        {"key=" + stripe, {{stripe, SensitiveKind::apiKey}}},
        {"pk_live_abcdefghij1", {{"pk_live_abcdefghij1", SensitiveKind::apiKey}}},
        {"OPENAI sk-proj_abcdEFGH1234-xyz", {{"sk-proj_abcdEFGH1234-xyz", SensitiveKind::apiKey}}},
        {"ghp_0123456789abcdefABCDEF", {{"ghp_0123456789abcdefABCDEF", SensitiveKind::apiKey}}},
        {"AIzaSyA-1234567890abcdefghijklmnopqrst",
         {{"AIzaSyA-1234567890abcdefghijklmnopqrst", SensitiveKind::apiKey}}},
        {"token xoxb-1234567890-abcdef", {{"xoxb-1234567890-abcdef", SensitiveKind::apiKey}}},
        {"Bearer " + jwt, {{jwt, SensitiveKind::jwt}}},
        {"card 4111 1111 1111 1111 exp", {{"4111 1111 1111 1111", SensitiveKind::card}}},
        {"card 4111-1111-1111-1111", {{"4111-1111-1111-1111", SensitiveKind::card}}},
        {"card 4111 1111 1111 1112 exp", {}},
        {"123456789012", {}},
        {"12345678901234567890", {}},
        // Mixed case needs four digits, single case eight.
        {"kT9xQmWbZ2rLpVn4HsYcJd7FgTqEuA1oRiMzXwBv", {{"kT9xQmWbZ2rLpVn4HsYcJd7FgTqEuA1oRiMzXwBv", SensitiveKind::token}}},
        {"kTuxQmWbZ2rLpVn4HsYcJd7FgTqEuAboRiMzXwBv", {}},
        {"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b", {{"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b", SensitiveKind::token}}},
        {"abcdefghijklmnopqrstuvwxyzabcdef", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.text), c.expected) << c.text;
}

TEST(SensitiveTextClassifier, OrdersByPositionNotByPatternRow) {
    const auto matches = found("4111 1111 1111 1111 belongs to bob@example.com");
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].kind, SensitiveKind::card);
    EXPECT_EQ(matches[1].kind, SensitiveKind::email);
}

TEST(SensitiveTextClassifier, ReportsBytePositionsAndUtf16Positions) {
    // "Grüße 😀 an " is 16 bytes but 12 UTF-16 units: two-byte letters and a surrogate pair.
    const std::string text = "Gr\u00FC\u00DFe \U0001F600 an bob@example.com!";
    const auto matches = SensitiveTextClassifier::matches(text);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].range, (TextRange{16, 31}));
    EXPECT_EQ(matches[0].utf16Range, (TextRange{12, 27}));
    EXPECT_EQ(text.substr(16, 15), "bob@example.com");
}

TEST(SensitiveTextClassifier, IllFormedTextIsReadAsReplacementCharacters) {
    const std::string text = std::string("\xC3 ") + "bob@example.com";
    const auto matches = SensitiveTextClassifier::matches(text);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].range, (TextRange{2, 17}));
    EXPECT_EQ(matches[0].utf16Range, (TextRange{2, 17}));
}

TEST(SensitiveTextClassifier, CanBeCalledFromSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<std::size_t> counts(4, 0);
    for (std::size_t i = 0; i < counts.size(); ++i)
        threads.emplace_back([&counts, i] {
            for (int n = 0; n < 20; ++n)
                counts[i] += SensitiveTextClassifier::matches("a@example.com 4111 1111 1111 1111").size();
        });
    for (auto& t : threads) t.join();
    for (std::size_t c : counts) EXPECT_EQ(c, 40u);
}

}  // namespace
}  // namespace qm
