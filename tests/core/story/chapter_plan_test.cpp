#include "core/story/chapter_plan.hpp"

#include <gtest/gtest.h>

#include "core/model/text_cleaning.hpp"

#include "test_builders.hpp"

namespace qm {
namespace {

AIChapterPlan plan(std::vector<AIChapterPlan::Item> items) {
    AIChapterPlan p;
    p.chapters = std::move(items);
    return p;
}

struct Placed {
    double start;
    std::string title;
    friend bool operator==(const Placed&, const Placed&) = default;
};
std::ostream& operator<<(std::ostream& os, const Placed& p) { return os << p.start << " " << p.title; }

std::vector<Placed> placed(const std::vector<Chapter>& chapters) {
    std::vector<Placed> out;
    for (const auto& c : chapters) out.push_back({c.start, c.title});
    return out;
}

using List = std::vector<Placed>;

TEST(AIChapterPlan, DecodesLenientlyAndOneBadChapterEmptiesTheList) {
    const auto full = decodeFromText<AIChapterPlan>(
        R"({"title":"T","summary":"S","thumbnail_time":12.5,"chapters":[{"start":0,"title":"A"},{"start":20.5,"title":"B"}]})");
    EXPECT_EQ(full.title, "T");
    EXPECT_EQ(full.summary, "S");
    EXPECT_EQ(full.thumbnailTime, 12.5);
    EXPECT_EQ(full.chapters, (std::vector<AIChapterPlan::Item>{{0, "A"}, {20.5, "B"}}));

    const auto bad = decodeFromText<AIChapterPlan>(
        R"({"title":"T","summary":"S","chapters":[{"start":0,"title":"A"},{"start":5}]})");
    EXPECT_EQ(bad.title, "T");
    EXPECT_EQ(bad.summary, "S");
    EXPECT_TRUE(bad.chapters.empty());

    const auto wrongTypes = decodeFromText<AIChapterPlan>(R"({"title":3,"summary":null,"thumbnail_time":"x","chapters":{}})");
    EXPECT_EQ(wrongTypes, AIChapterPlan{});
    EXPECT_THROW(decodeFromText<AIChapterPlan>("[1]"), DecodeError);

    // Written keys: thumbnail_time only when present.
    const Json encoded = encodeJson(AIChapterPlan{"T", "S", std::nullopt, {{1, "A"}}});
    EXPECT_FALSE(encoded.contains("thumbnail_time"));
    EXPECT_EQ(decodeJson<AIChapterPlan>(encodeJson(full)), full);
}

TEST(ChapterSanitizer, KeepsChaptersApartAndStartsTheVideoWithOne) {
    const Project p = projectWith({clip(0, 100)}, 100);
    EXPECT_EQ(placed(ChapterSanitizer::chapters(plan({{0, "A"}, {5, "B"}, {20, "C"}}), p)), (List{{0, "A"}, {20, "C"}}));
    EXPECT_EQ(placed(ChapterSanitizer::chapters(plan({{3, "Only"}}), p)), (List{{0, "Only"}}));
    EXPECT_EQ(placed(ChapterSanitizer::chapters(plan({{30, "Later"}}), p)), (List{{0, "Intro"}, {30, "Later"}}));
    EXPECT_EQ(placed(ChapterSanitizer::chapters(plan({{0.4, "Near"}}), p)), (List{{0.4, "Near"}}));
    // Exactly 8 s apart is kept; the plan's order is not the output order.
    EXPECT_EQ(placed(ChapterSanitizer::chapters(plan({{28, "C"}, {0, "A"}, {20, "B"}}), p)),
              (List{{0, "A"}, {20, "B"}, {28, "C"}}));
    // Unusable items disappear silently.
    EXPECT_TRUE(ChapterSanitizer::chapters(plan({{NAN, "x"}, {INFINITY, "y"}, {10, "\"''\""}}), p).empty());
    EXPECT_TRUE(ChapterSanitizer::chapters(AIChapterPlan{}, p).empty());
    // Fresh ids every time.
    const auto a = ChapterSanitizer::chapters(plan({{30, "Later"}}), p);
    EXPECT_NE(a[0].id, a[1].id);
}

TEST(ChapterSanitizer, ClampsIntoTheRecordingAndMovesOutOfCuts) {
    // Kept: [0, 10], [20, 30] at double speed, [40, 50]; the recording is 60 s.
    const Project p = projectWith({clip(0, 10), clip(20, 30, 2), clip(40, 50)}, 60);
    EXPECT_EQ(placed(ChapterSanitizer::chapters(plan({{-5, "Neg"}}), p)), (List{{0, "Neg"}}));
    // 15 s is cut: it lands on the next clip's start, 20 s (output 10 s).
    EXPECT_EQ(placed(ChapterSanitizer::chapters(plan({{0, "A"}, {15, "Cut"}}), p)), (List{{0, "A"}, {20, "Cut"}}));
    // Inside the fast clip the source time survives the round trip through output time.
    const auto fast = ChapterSanitizer::chapters(plan({{0, "A"}, {27, "Fast"}}), p);
    ASSERT_EQ(fast.size(), 2u);
    EXPECT_DOUBLE_EQ(fast[1].start, 27);
    // After the last clip (and beyond the recording's end) nothing is kept.
    EXPECT_TRUE(ChapterSanitizer::chapters(plan({{55, "After"}, {99, "Beyond"}}), p).empty());
    // When the last clip reaches the end of the recording, the end maps to the video's end.
    const Project whole = projectWith({clip(0, 60)}, 60);
    EXPECT_EQ(placed(ChapterSanitizer::chapters(plan({{0, "A"}, {99, "End"}}), whole)), (List{{0, "A"}, {60, "End"}}));
    // A video that starts later in the recording begins with a chapter at its first clip.
    const Project trimmed = projectWith({clip(5, 60)}, 60);
    EXPECT_EQ(placed(ChapterSanitizer::chapters(plan({{30, "Mid"}}), trimmed)), (List{{5, "Intro"}, {30, "Mid"}}));
}

TEST(ChapterSanitizer, TitlesAreCleanedAndCutByCharacters) {
    const Project p = projectWith({clip(0, 100)}, 100);
    const std::string sixty(60, 'a');
    const std::string sixtyOne = std::string(58, 'b') + " cc";
    const auto chapters =
        ChapterSanitizer::chapters(plan({{0, "\"Two\nlines\""}, {10, sixty}, {20, sixtyOne}, {30, "'''"}}), p);
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[0].title, "Two lines");
    EXPECT_EQ(chapters[1].title, sixty);
    EXPECT_EQ(chapters[2].title, std::string(58, 'b') + "\u2026");  // 59 kept, the space trimmed
    EXPECT_EQ(characterCount(chapters[2].title), 59u);
}

TEST(ChapterSanitizer, PublishingText) {
    const Project p = projectWith({clip(0, 10), clip(20, 30)}, 30);
    AIChapterPlan ai;
    ai.title = "  \"" + std::string(95, 't') + "\"";
    ai.summary = "Line one\nline two";
    ai.thumbnailTime = -1;
    const PublishingInfo info = ChapterSanitizer::publishing(ai, p);
    EXPECT_EQ(info.title, std::string(89, 't') + "\u2026");
    EXPECT_EQ(info.summary, "Line one line two");
    EXPECT_EQ(info.thumbnailTime, 0.0);

    ai.thumbnailTime = 15;  // in the cut
    EXPECT_FALSE(ChapterSanitizer::publishing(ai, p).thumbnailTime.has_value());
    ai.thumbnailTime = 25;  // stored as source time
    EXPECT_EQ(ChapterSanitizer::publishing(ai, p).thumbnailTime, 25.0);
    ai.thumbnailTime = 99;  // clamped to the end of the recording, the last clip's end
    EXPECT_EQ(ChapterSanitizer::publishing(ai, p).thumbnailTime, 30.0);
    ai.thumbnailTime = NAN;
    EXPECT_FALSE(ChapterSanitizer::publishing(ai, p).thumbnailTime.has_value());
    EXPECT_EQ(ChapterSanitizer::publishing(AIChapterPlan{}, p), PublishingInfo{});
}

}  // namespace
}  // namespace qm
