#include "core/story/heuristic_chapters.hpp"

#include <gtest/gtest.h>

#include "test_builders.hpp"
#include "core/package/cursor_log.hpp"

namespace qm {
namespace {

ClickEvent click(double t) { return ClickEvent{t, 0.5, 0.5, 0}; }

TranscriptWord word(std::string text, double start, bool deleted = false) {
    TranscriptWord w;
    w.id = Uuid::random();
    w.text = std::move(text);
    w.start = start;
    w.end = start + 0.3;
    w.isDeleted = deleted;
    return w;
}

struct Placed {
    double start;
    std::string title;
    friend bool operator==(const Placed&, const Placed&) = default;
};
std::ostream& operator<<(std::ostream& os, const Placed& p) { return os << p.start << " " << p.title; }
using List = std::vector<Placed>;

List placed(const std::vector<Chapter>& chapters) {
    List out;
    for (const auto& c : chapters) out.push_back({c.start, c.title});
    return out;
}

TEST(HeuristicChapters, ShortVideosGetOneIntro) {
    EXPECT_EQ(placed(HeuristicChapters::chapters(projectWith({clip(5, 24.9)}, 30), {})), (List{{5, "Intro"}}));
    Project empty = projectWith({}, 30);
    EXPECT_EQ(placed(HeuristicChapters::chapters(empty, {})), (List{{0, "Intro"}}));
    // 20 s is long enough for two: 20 / 45 rounds to 0, raised to 2.
    EXPECT_EQ(placed(HeuristicChapters::chapters(projectWith({clip(0, 20)}, 20), {})), (List{{0, "Intro"}, {10, "Part 2"}}));
}

TEST(HeuristicChapters, ChapterCountGrowsWithLengthWithinTwoAndEight) {
    const struct {
        double duration;
        std::size_t chapters;
    } cases[] = {{100, 2}, {112.5, 3}, {400, 8}, {1000, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(HeuristicChapters::chapters(projectWith({clip(0, c.duration)}, c.duration), {}).size(), c.chapters)
            << c.duration;
}

TEST(HeuristicChapters, EvenSplitWithoutEventsInSourceTime) {
    // Output 120 s (source 10..130): n = 3, boundaries at output 40 and 80.
    EXPECT_EQ(placed(HeuristicChapters::chapters(projectWith({clip(10, 130)}, 140), {})),
              (List{{10, "Intro"}, {50, "Part 2"}, {90, "Part 3"}}));
    // Four silences but seven boundaries wanted: the even split of eight replaces them.
    std::vector<ClickEvent> clicks;
    for (double t : {10.0, 20.0, 30.0, 40.0, 50.0}) clicks.push_back(click(t));
    const auto chapters = HeuristicChapters::chapters(projectWith({clip(0, 400)}, 400), clicks);
    ASSERT_EQ(chapters.size(), 8u);
    for (std::size_t k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(chapters[k].start, 50.0 * k);
}

TEST(HeuristicChapters, LongestSilencesWinWithinTheMargins) {
    // Output 120 s: two boundaries wanted. Silences: [20, 31] (11 s, midpoint 25.5) and
    // [31, 38] (7 s, midpoint 34.5, only 9 s from the first), and [0.5, 15] (14.5 s,
    // midpoint 7.75).
    std::vector<ClickEvent> clicks{click(0.5), click(15), click(20), click(31), click(38)};
    for (double t = 39; t < 120; t += 1) clicks.push_back(click(t));
    const auto chapters = HeuristicChapters::chapters(projectWith({clip(0, 120)}, 120), clicks);
    // The 14.5 s silence is the longest but its midpoint lies inside the first 8 s; the
    // 7 s one is too close to the chosen one. Fewer boundaries than wanted stay fewer.
    EXPECT_EQ(placed(chapters), (List{{0, "Intro"}, {25.5, "Part 2"}}));
}

TEST(HeuristicChapters, EventsInCutsAreIgnored) {
    // Kept [0, 50] and [60, 110]: output 100 s. A click at 55 (cut) would otherwise close
    // the silence between 40 and 70.
    std::vector<ClickEvent> clicks{click(40), click(55), click(70)};
    for (double t = 0; t < 40; t += 1) clicks.push_back(click(t));
    for (double t = 71; t < 110; t += 1) clicks.push_back(click(t));
    const auto chapters = HeuristicChapters::chapters(projectWith({clip(0, 50), clip(60, 110)}, 110), clicks);
    ASSERT_EQ(chapters.size(), 2u);
    // The silence runs from output 40 to 60; its midpoint, output 50, is where the second
    // clip begins, source 60.
    EXPECT_DOUBLE_EQ(chapters[1].start, 60);
}

TEST(HeuristicChapters, TitlesComeFromTheFirstWordsSpoken) {
    Project p = projectWith({clip(0, 120)}, 120);
    Transcript t;
    for (const char* w : {"so", "today", "we", "will", "look", "at", "the", "settings"}) t.words.push_back(word(w, 1 + t.words.size() * 0.5));
    t.words.push_back(word("ignored", 2.1, true));
    t.words.push_back(word("\"quoted", 60));
    t.words.push_back(word("words\"", 60.5));
    p.transcript = t;
    const auto chapters = HeuristicChapters::chapters(p, {});
    // Words are events too: one silence only, so the even split at 40 and 80 applies.
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[0].title, "So today we will look at");
    // The quote is upper-cased (no change), then trimmed: the word stays lower case.
    EXPECT_EQ(chapters[1].title, "quoted words");
    EXPECT_EQ(chapters[2].title, "Part 3");

    Transcript longWords;
    longWords.words = {word(std::string(30, 'a'), 1), word(std::string(30, 'b'), 2)};
    p.transcript = longWords;
    EXPECT_EQ(HeuristicChapters::chapters(p, {})[0].title, "A" + std::string(29, 'a') + " " + std::string(16, 'b') + "\u2026");
}

}  // namespace
}  // namespace qm
