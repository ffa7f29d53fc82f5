#include "core/editing/ai_zoom_plan.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "core/model/project.hpp"
#include "core/package/cursor_log.hpp"

namespace qm {
namespace {

AIZoomSuggestion suggestion(double start, double end) {
    AIZoomSuggestion s;
    s.start = start;
    s.end = end;
    return s;
}

std::vector<TimeRange> ranges(const std::vector<ZoomSegment>& zooms) {
    std::vector<TimeRange> out;
    for (const auto& z : zooms) out.push_back(z.range());
    return out;
}

std::vector<ZoomSegment> sanitize(std::vector<AIZoomSuggestion> zooms, std::vector<ClickEvent> clicks = {}) {
    return AIZoomSanitizer::segments(AIZoomPlan{std::move(zooms), std::nullopt}, 60, clicks);
}

TEST(AIZoomSanitizer, RepairsTimes) {
    const struct {
        std::vector<AIZoomSuggestion> in;
        std::vector<TimeRange> out;
    } cases[] = {
        {{suggestion(12, 10)}, {{10, 12}}},
        {{suggestion(50, 100)}, {{50, 60}}},
        {{suggestion(10, 50)}, {{10, 40}}},
        {{suggestion(10, 10.2)}, {{10, 11}}},
        {{suggestion(59.5, 70)}, {}},
        {{suggestion(-5, 3)}, {{0, 3}}},
        {{suggestion(14, 20), suggestion(10, 15)}, {{10, 15}, {15, 20}}},
        {{suggestion(10, 15), suggestion(14.5, 15.5)}, {{10, 15}}},
        {{suggestion(std::numeric_limits<double>::quiet_NaN(), 5), suggestion(20, 25)}, {{20, 25}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ranges(sanitize(c.in)), c.out) << c.in.front().start;
}

TEST(AIZoomSanitizer, RoundsAndLimitsLevelsAndFocus) {
    const struct {
        double level, expected;
    } levels[] = {{5, 3.5}, {1.0, 1.2}, {1.2, 1.2}, {2.26, 2.3}, {2.25, 2.3}, {2.24, 2.2},
                  {std::numeric_limits<double>::infinity(), 2.0}};
    for (const auto& l : levels) {
        AIZoomSuggestion s = suggestion(10, 15);
        s.level = l.level;
        EXPECT_EQ(sanitize({s}).at(0).level, l.expected) << l.level;
    }
    AIZoomSuggestion s = suggestion(10, 15);
    s.x = -0.2;
    s.y = 1.5;
    EXPECT_EQ(sanitize({s}).at(0).focus, (Point2{0, 1}));
    s.x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(sanitize({s}).at(0).focus, (Point2{0.5, 1}));
}

TEST(AIZoomSanitizer, ModeAndClickCountFollowTheClicksInside) {
    AIZoomSuggestion follow = suggestion(10, 15);
    follow.followCursor = true;
    const ClickEvent inside{12.0, 0.5, 0.5, 1};  // any button counts
    const ClickEvent atEnd{15.0, 0.5, 0.5, 0};

    const ZoomSegment withClick = sanitize({follow}, {inside, atEnd}).at(0);
    EXPECT_EQ(withClick.mode, ZoomMode::automatic);
    EXPECT_EQ(withClick.clickCount, 1);
    const ZoomSegment without = sanitize({follow}, {atEnd}).at(0);
    EXPECT_EQ(without.mode, ZoomMode::manual);
    EXPECT_EQ(without.clickCount, 0);
    const ZoomSegment notFollowing = sanitize({suggestion(10, 15)}, {inside}).at(0);
    EXPECT_EQ(notFollowing.mode, ZoomMode::manual);
    EXPECT_EQ(notFollowing.clickCount, 1);

    EXPECT_EQ(withClick.origin, ZoomOrigin::ai);
    EXPECT_EQ(withClick.style, ZoomStyle::classic);
    EXPECT_FALSE(withClick.isUserEdited);
    EXPECT_EQ(withClick.lensSize, 0.17);
    EXPECT_NE(withClick.id, without.id);
}

TEST(AIZoomSanitizer, NoteIsTheTrimmedReasonCutTo140Characters) {
    AIZoomSuggestion s = suggestion(10, 15);
    s.reason = "  \n ";
    EXPECT_FALSE(sanitize({s}).at(0).note.has_value());
    s.reason = "\t Opens the menu\n";
    EXPECT_EQ(sanitize({s}).at(0).note, "Opens the menu");
    s.reason = std::string(60, 'a');
    for (int i = 0; i < 140; ++i) s.reason += "é";  // two bytes, one character
    const std::string note = *sanitize({s}).at(0).note;
    EXPECT_EQ(note, std::string(60, 'a') + [] {
        std::string e;
        for (int i = 0; i < 80; ++i) e += "é";
        return e;
    }());
}

TEST(AIZoomPlan, ReadsLenientlyInsideASuggestionButStrictlyAroundIt) {
    const AIZoomPlan plan = decodeFromText<AIZoomPlan>(
        R"({"zooms":[{"start":1,"end":3,"level":"big","x":0.2,"follow_cursor":true,"reason":7}],"summary":null})");
    ASSERT_EQ(plan.zooms.size(), 1u);
    const AIZoomSuggestion& s = plan.zooms[0];
    EXPECT_EQ(s.level, 2.0);
    EXPECT_EQ(s.x, 0.2);
    EXPECT_EQ(s.y, 0.5);
    EXPECT_TRUE(s.followCursor);
    EXPECT_EQ(s.reason, "");
    EXPECT_FALSE(plan.summary.has_value());

    for (const char* bad : {R"({"zooms":[{"start":1,"end":3},{"start":4}]})",
                            R"({"zooms":[{"start":1,"end":"3"}]})",
                            R"({"zooms":[],"summary":5})", R"({"summary":"none"})", R"([])"}) {
        EXPECT_THROW(decodeFromText<AIZoomPlan>(bad), DecodeError) << bad;
    }
}

TEST(AIZoomPlan, WritesEverySuggestionKeyAndRoundTrips) {
    AIZoomSuggestion s = suggestion(4, 9);
    s.level = 2.5;
    s.followCursor = true;
    s.reason = "Typing in the search box";
    AIZoomPlan plan{{s, suggestion(20, 22)}, "Two zooms"};
    const Json json = encodeJson(plan);
    EXPECT_EQ(json.at("zooms").at(0).size(), 7u);
    EXPECT_EQ(json.at("zooms").at(0).at("follow_cursor"), true);
    EXPECT_EQ(decodeFromText<AIZoomPlan>(encodeJsonText(json)), plan);
    plan.summary.reset();
    EXPECT_FALSE(encodeJson(plan).contains("summary"));
}

TEST(ApplyAIZooms, CutsSuggestionsAroundTheUsersZooms) {
    ZoomSegment edited;
    edited.start = 20;
    edited.end = 25;
    edited.isUserEdited = true;
    ZoomSegment added;
    added.start = 40;
    added.end = 42;
    added.origin = ZoomOrigin::manual;
    ZoomSegment planned;
    planned.start = 50;
    planned.end = 55;
    ZoomSegment oldAI = planned;
    oldAI.start = 2;
    oldAI.end = 4;
    oldAI.origin = ZoomOrigin::ai;

    const struct {
        AIZoomSuggestion suggestion;
        std::optional<TimeRange> result;
    } cases[] = {
        {suggestion(18, 30), TimeRange{18, 20}},
        {suggestion(22, 30), TimeRange{25, 30}},
        {suggestion(21, 24), std::nullopt},
        {suggestion(39, 45), TimeRange{39, 40}},
    };
    for (const auto& c : cases) {
        Project p("AI", 60);
        p.zooms = {oldAI, edited, added, planned};
        p.applyAIZooms(AIZoomPlan{{c.suggestion}, "plan"}, {});
        std::vector<TimeRange> expected{{20, 25}, {40, 42}};
        if (c.result) expected.push_back(*c.result);
        std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.start < b.start; });
        EXPECT_EQ(ranges(p.zooms), expected) << c.suggestion.start;
    }

    Project empty("AI", 60);
    empty.zooms = {oldAI, edited, planned};
    empty.applyAIZooms(AIZoomPlan{}, {});
    EXPECT_EQ(empty.zooms, (std::vector<ZoomSegment>{edited}));
}

TEST(ApplyAIZooms, NormalizesTheResult) {
    Project p("AI", 60);
    p.clips = {Clip{.id = Uuid::random(), .sourceStart = 40, .sourceEnd = 10}};
    AIZoomSuggestion s = suggestion(10, 15);
    s.level = 3.14;
    p.applyAIZooms(AIZoomPlan{{s}, std::nullopt}, {});
    ASSERT_EQ(p.zooms.size(), 1u);
    EXPECT_EQ(p.zooms[0].level, 3.1);
    EXPECT_EQ(p.zooms[0].origin, ZoomOrigin::ai);
    EXPECT_TRUE(p.validationErrors().empty());
    ASSERT_EQ(p.clips.size(), 1u);
    EXPECT_EQ(p.clips[0].sourceRange(), (TimeRange{0, 60}));
}

}  // namespace
}  // namespace qm
