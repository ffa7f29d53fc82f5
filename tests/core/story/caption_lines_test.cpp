#include "core/story/caption_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_builders.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {
namespace {

TranscriptWord word(std::string text, double start, double end, bool deleted = false) {
    TranscriptWord w;
    w.id = Uuid::random();
    w.text = std::move(text);
    w.start = start;
    w.end = end;
    w.confidence = 1;
    w.isDeleted = deleted;
    return w;
}

Transcript transcript(std::vector<TranscriptWord> words) {
    Transcript t;
    t.engine = "test";
    t.language = "en-US";
    t.words = std::move(words);
    return t;
}

CaptionSettings wordsPerLine(std::int64_t n) {
    CaptionSettings s;
    s.maxWordsPerLine = n;
    return s;
}

std::vector<std::string> texts(const std::vector<CaptionLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

// Three user-perceived characters but 18 bytes and 7 code points: "ab" and a family emoji.
const std::string kFamilyWord = "ab\U0001F468\u200D\U0001F469\u200D\U0001F467";

TEST(CaptionGrouper, SubRipOfASmallTranscriptByteForByte) {
    std::vector<TranscriptWord> words{word("Hello", 0.5, 0.9), word(" world.\n", 1.0, 1.4)};
    words.push_back(word("   ", 1.5, 1.6));  // white space only: dropped
    // Eleven words of three characters each: ten fill 39 characters, the eleventh would
    // make 43. Counting bytes or code points would cut far earlier.
    for (int k = 0; k < 11; ++k) {
        const double start = 2.0 + 0.25 * k;
        words.push_back(word(kFamilyWord, start, start + 0.2));
        if (k == 4) words.push_back(word("deleted", start + 0.2, start + 0.25, true));
    }
    const auto lines =
        CaptionGrouper::lines(transcript(words), wordsPerLine(20), TimelineMapper({clip(0, 5)}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].words.size(), 10u);

    std::string ten;
    for (int k = 0; k < 10; ++k) ten += (k ? " " : "") + kFamilyWord;
    const std::string expected =
        "1\n00:00:00,500 --> 00:00:01,800\nHello world.\n\n"  // stretched by the most, 0.4 s
        "2\n00:00:02,000 --> 00:00:04,500\n" + ten + "\n\n"    // up to the next line's start
        "3\n00:00:04,500 --> 00:00:05,000\n" + kFamilyWord + "\n\n";  // held to the video's end
    EXPECT_EQ(SRTWriter::srt(lines), expected);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].id, static_cast<std::int64_t>(i));
}

TEST(CaptionGrouper, LinesBreakAtSentenceEndsPausesAndLimits) {
    const TimelineMapper mapper({clip(0, 100)});
    const auto lines = [&](std::vector<TranscriptWord> words, std::int64_t perLine = 20) {
        return texts(CaptionGrouper::lines(transcript(std::move(words)), wordsPerLine(perLine), mapper));
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(lines({word("Done.", 0, 0.4), word("Next", 0.5, 0.9)}), (Texts{"Done.", "Next"}));
    EXPECT_EQ(lines({word("Well,", 0, 0.4), word("next", 0.5, 0.9)}), (Texts{"Well, next"}));
    EXPECT_EQ(lines({word("Really?", 0, 0.4), word("Yes!", 0.5, 0.9), word("ok", 1, 1.1)}),
              (Texts{"Really?", "Yes!", "ok"}));
    // A gap of exactly 0.7 s keeps the line; 0.71 s breaks it.
    EXPECT_EQ(lines({word("a", 0, 0.5), word("b", 1.2, 1.3)}), (Texts{"a b"}));
    EXPECT_EQ(lines({word("a", 0, 0.5), word("b", 1.21, 1.3)}), (Texts{"a", "b"}));

    std::vector<TranscriptWord> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(word("word", 0.1 * i, 0.1 * i + 0.05));
    const auto byLength = lines(ten);
    ASSERT_EQ(byLength.size(), 2u);
    EXPECT_EQ(byLength[0].size(), 39u);  // eight words; a ninth would make 44
    EXPECT_EQ(byLength[1], "word word");

    std::vector<TranscriptWord> nine(ten.begin(), ten.begin() + 9);
    EXPECT_EQ(lines(nine, 3), (Texts{"word word word", "word word word", "word word word"}));
    EXPECT_EQ(lines({ten[0], ten[1]}, 0), (Texts{"word", "word"}));
    EXPECT_EQ(lines({ten[0], ten[1]}, -2), (Texts{"word", "word"}));

    // A single word longer than the limit makes a line of its own.
    const std::string longWord(50, 'x');
    EXPECT_EQ(lines({word("a", 0, 0.1), word(longWord, 0.2, 0.3), word("b", 0.4, 0.5)}),
              (Texts{"a", longWord, "b"}));

    // Deleted and empty words neither appear nor break: the gap is measured between the
    // mapped neighbours (here 0.6 s).
    EXPECT_EQ(lines({word("a", 0, 0.4), word("x.", 0.5, 0.6, true), word(" ", 0.6, 0.8), word("b", 1.0, 1.2)}),
              (Texts{"a b"}));
}

TEST(CaptionGrouper, WordsFollowTheCut) {
    // Kept: source [0, 4] and [6, 10]; source 4..6 is removed.
    const TimelineMapper mapper({clip(0, 4), clip(6, 10)});
    const auto lines = CaptionGrouper::lines(
        transcript({word("gone", 4.2, 5.5), word("half", 3.5, 4.5), word("across", 3.95, 6.1), word("later", 6.2, 6.6)}),
        wordsPerLine(8), mapper);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].words.size(), 3u);
    EXPECT_EQ(lines[0].words[0], (CaptionLine::Word{"half", 3.5, 4.0}));  // the kept part only
    EXPECT_EQ(lines[0].words[1].text, "across");
    EXPECT_DOUBLE_EQ(lines[0].words[1].start, 3.95);  // spans the cut
    EXPECT_DOUBLE_EQ(lines[0].words[1].end, 4.1);
    EXPECT_DOUBLE_EQ(lines[0].words[2].start, 4.2);

    // A word with its end before its start lasts 0.01 s; a word at a 2x clip runs at half.
    const auto fast = CaptionGrouper::lines(transcript({word("x", 2, 1)}), wordsPerLine(8),
                                            TimelineMapper({clip(0, 10, 2)}));
    ASSERT_EQ(fast.size(), 1u);
    EXPECT_DOUBLE_EQ(fast[0].words[0].start, 1.0);
    EXPECT_DOUBLE_EQ(fast[0].words[0].end, 1.005);
}

TEST(CaptionGrouper, EndsStretchTowardsTheNextLine) {
    const TimelineMapper mapper({clip(0, 20)});
    const auto close = CaptionGrouper::lines(transcript({word("One.", 1, 1.5), word("Two.", 1.7, 2), word("Three", 4, 4.5)}),
                                             wordsPerLine(8), mapper);
    ASSERT_EQ(close.size(), 3u);
    EXPECT_DOUBLE_EQ(close[0].end, 1.7);  // 0.2 s to the next line
    EXPECT_DOUBLE_EQ(close[1].end, 2.4);  // 2 s to the next: 0.4 s
    EXPECT_DOUBLE_EQ(close[2].end, 4.9);
    EXPECT_DOUBLE_EQ(close[0].start, 1);  // starts never move
    const auto atEnd = CaptionGrouper::lines(transcript({word("Last", 19.8, 19.9)}), wordsPerLine(8), mapper);
    EXPECT_DOUBLE_EQ(atEnd[0].end, 20);
}

TEST(CaptionGrouper, NothingToShowGivesNoLines) {
    EXPECT_TRUE(CaptionGrouper::lines(std::nullopt, {}, TimelineMapper({clip(0, 10)})).empty());
    EXPECT_TRUE(CaptionGrouper::lines(transcript({word("a", 1, 2)}), {}, TimelineMapper()).empty());
    EXPECT_TRUE(CaptionGrouper::lines(transcript({}), {}, TimelineMapper({clip(0, 10)})).empty());
    EXPECT_EQ(SRTWriter::srt({}), "");
}

TEST(SRTWriter, BlocksAndTimestamps) {
    CaptionLine hi;
    hi.text = "Hi";
    hi.start = 1.25;
    hi.end = 2.0;
    EXPECT_EQ(SRTWriter::srt({hi}), "1\n00:00:01,250 --> 00:00:02,000\nHi\n\n");
    // Blocks are numbered by position, not by the line's id.
    hi.id = 7;
    EXPECT_EQ(SRTWriter::srt({hi, hi}).substr(0, 2), "1\n");
    EXPECT_NE(SRTWriter::srt({hi, hi}).find("\n\n2\n"), std::string::npos);

    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {-3, "00:00:00,000"},       {0, "00:00:00,000"},          {3661.5, "01:01:01,500"},
        {59.9996, "00:01:00,000"},  {0.0005, "00:00:00,001"},     {360000, "100:00:00,000"},
        {NAN, "00:00:00,000"},
    };
    for (const auto& c : cases) EXPECT_EQ(SRTWriter::timestamp(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace qm
