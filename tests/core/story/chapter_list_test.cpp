#include "core/story/chapter_list.hpp"

#include <gtest/gtest.h>

#include "test_builders.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {
namespace {

Chapter chapter(double start, std::string title) { return Chapter{Uuid::random(), start, std::move(title)}; }

using List = std::vector<OutputChapter>;

TEST(ChapterFormatter, PlacesChaptersOnTheOutputTimeline) {
    const TimelineMapper plain({clip(0, 100)});
    EXPECT_EQ(ChapterFormatter::outputChapters({}, plain), List{});
    EXPECT_EQ(ChapterFormatter::outputChapters({chapter(5, " \n "), chapter(9, "")}, plain), List{});
    EXPECT_EQ(ChapterFormatter::outputChapters({chapter(0.3, "Start")}, plain), (List{{0, "Start"}}));
    EXPECT_EQ(ChapterFormatter::outputChapters({chapter(12, "  Setup\n")}, plain), (List{{0, "Intro"}, {12, "Setup"}}));
    // "Intro" goes in front of 0.7 s, which the one-second rule then drops.
    EXPECT_EQ(ChapterFormatter::outputChapters({chapter(0.7, "Early")}, plain), (List{{0, "Intro"}}));
    EXPECT_EQ(ChapterFormatter::outputChapters({chapter(0, "A"), chapter(10, "B"), chapter(10.6, "C")}, plain),
              (List{{0, "A"}, {10, "B"}}));
    EXPECT_EQ(ChapterFormatter::outputChapters({chapter(0, "A"), chapter(10, "B"), chapter(11, "C")}, plain),
              (List{{0, "A"}, {10, "B"}, {11, "C"}}));
    // Sorted by time; the same time keeps the input order and the second is dropped.
    EXPECT_EQ(ChapterFormatter::outputChapters({chapter(30, "Late"), chapter(20, "First"), chapter(20, "Second"),
                                                chapter(0, "Top")},
                                               plain),
              (List{{0, "Top"}, {20, "First"}, {30, "Late"}}));
    // A dropped chapter does not become the reference: 10, 10.6 (dropped), 11.2 stays.
    EXPECT_EQ(ChapterFormatter::outputChapters({chapter(0, "A"), chapter(10, "B"), chapter(10.6, "C"), chapter(11.2, "D")},
                                               plain)
                  .size(),
              3u);
}

TEST(ChapterFormatter, FollowsCutsAndSpeed) {
    // Source [0, 10] at normal speed, then [20, 40] at double speed: 20 s of output.
    const TimelineMapper mapper({clip(0, 10), clip(20, 40, 2)});
    EXPECT_EQ(ChapterFormatter::outputChapters(
                  {chapter(0, "A"), chapter(15, "cut"), chapter(30, "fast"), chapter(40, "end"), chapter(41, "after")},
                  mapper),
              (List{{0, "A"}, {15, "fast"}, {20, "end"}}));
    EXPECT_EQ(ChapterFormatter::outputChapters({chapter(5, "x")}, TimelineMapper()), List{});
}

TEST(ChapterFormatter, TimestampsTruncateToWholeSeconds) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0:00"},        {-5, "0:00"},         {75, "1:15"},         {75.99, "1:15"}, {3599.9, "59:59"},
                 {3600, "1:00:00"},  {3725, "1:02:05"},    {36000, "10:00:00"},  {NAN, "0:00"}};
    for (const auto& c : cases) EXPECT_EQ(ChapterFormatter::timestamp(c.seconds), c.text) << c.seconds;
}

TEST(ChapterFormatter, ListForADescription) {
    const TimelineMapper mapper({clip(0, 200)});
    EXPECT_EQ(ChapterFormatter::youtube({chapter(95, "Demo"), chapter(0, "Setup")}, mapper), "0:00 Setup\n1:35 Demo");
    EXPECT_EQ(ChapterFormatter::youtube({}, mapper), "");
}

}  // namespace
}  // namespace qm
