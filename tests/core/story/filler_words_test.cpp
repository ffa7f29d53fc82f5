#include "core/story/filler_words.hpp"

#include <gtest/gtest.h>

#include "test_builders.hpp"

namespace qm {
namespace {

TEST(FillerWords, NormalisesCaseAndOuterPunctuationOnly) {
    const struct {
        const char* text;
        bool filler;
    } cases[] = {
        {"um", true},      {"Um,", true},        {"UMM...", true},   {"Uh-huh!", true},  {"\u00BFEr?", true},
        {"(hmm)", true},   {"um-um", false},     {"umbrella", false}, {" um", false},    {"um ", false},
        {"huh", false},    {"", false},          {"u\u0308m", false}, {"\u201CAh\u201D", true},
        {"umm", true},     {"uh", true},         {"Uhh", true},      {"erm", true},      {"ahh", true},
        {"mm", true},      {"mmm", false},       {"like", false},    {"so", false},
    };
    for (const auto& c : cases) EXPECT_EQ(FillerWords::isFiller(c.text), c.filler) << c.text;
}

TEST(FillerWords, FillerIDsSkipDeletedWords) {
    Transcript t;
    t.words = {word("Uh", 0, 0.2), word("huh", 0.2, 0.4), word("um", 1, 1.2, true), word("Hmm.", 2, 2.3),
               word("hello", 3, 3.4)};
    EXPECT_EQ(FillerWords::fillerIDs(t), (std::unordered_set<Uuid>{t.words[0].id, t.words[3].id}));
    EXPECT_TRUE(FillerWords::fillerIDs(Transcript{}).empty());
}

TEST(FillerWords, LongPausesBetweenKeptNeighbours) {
    Transcript t;
    t.words = {word("a", 4, 5), word("b", 6, 6.4)};
    EXPECT_TRUE(FillerWords::longPauses(t, 1.0, 0.4).empty());  // exactly 1.0 s is not longer
    t.words[1].start = 6.5;
    const auto one = FillerWords::longPauses(t, 1.0, 0.4);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].start, 5.2);
    EXPECT_DOUBLE_EQ(one[0].end, 6.3);

    // A deleted word in between is ignored; out-of-order words give negative gaps.
    t.words = {word("a", 0, 1), word("x", 3, 3.5, true), word("b", 5, 6), word("c", 2, 2.5), word("d", 9, 9.5)};
    const auto pauses = FillerWords::longPauses(t, 1.0, 0.4);
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_DOUBLE_EQ(pauses[0].start, 1.2);
    EXPECT_DOUBLE_EQ(pauses[0].end, 4.8);
    EXPECT_DOUBLE_EQ(pauses[1].start, 2.7);
    EXPECT_DOUBLE_EQ(pauses[1].end, 8.8);

    t.words = {word("only", 0, 1)};
    EXPECT_TRUE(FillerWords::longPauses(t, 1.0, 0.4).empty());
}

}  // namespace
}  // namespace qm
