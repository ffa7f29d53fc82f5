#include "core/story/guide_steps.hpp"

#include <gtest/gtest.h>

#include "test_builders.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

Project project(std::vector<Clip> clips = {clip(0, 60)}) {
    Project p("Guide", 60);
    p.clips = std::move(clips);
    return p;
}

ClickEvent click(double t, double x = 0.5, double y = 0.5, std::uint8_t button = 0) { return {t, x, y, button}; }

KeyEvent key(double t, std::vector<std::string> mods, std::string name = "s", bool repeat = false) {
    KeyEvent k;
    k.t = t;
    k.key = std::move(name);
    k.mods = std::move(mods);
    k.repeat = repeat;
    return k;
}

ElementHit hit(double t, std::string role, std::optional<std::string> label = std::nullopt) {
    return ElementHit{t, Rect2(0.2, 0.3, 0.1, 0.05), std::move(role), std::move(label)};
}

std::vector<double> times(const std::vector<GuideStep>& steps) {
    std::vector<double> out;
    for (const auto& s : steps) out.push_back(s.sourceTime);
    return out;
}

TEST(GuideStepBuilder, ClicksAreSpacedAgainstTheLastKeptClick) {
    const auto steps = GuideStepBuilder::steps(project(), {click(1.0), click(1.5), click(1.6)}, {}, {});
    EXPECT_EQ(times(steps), (std::vector<double>{1.0, 1.6}));
    EXPECT_EQ(steps[0].number, 1);
    EXPECT_EQ(steps[1].number, 2);
    // Secondary buttons, clicks in cut-out time and clicks outside the picture (the recording
    // controls' Pause among them) make no step, nor count against the spacing; edges are inside.
    const auto some = GuideStepBuilder::steps(project({clip(0, 10), clip(20, 60)}),
                                              {click(2, 0.5, 0.5, 1), click(15), click(25, 1.4, -0.2),
                                               click(25.2, -0.01, 0.5), click(30, 0.5, 1.53), click(40, 1.0, 0.0)},
                                              {}, {});
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some[0].point, (Point2{1.0, 0.0}));
    EXPECT_TRUE(GuideStepBuilder::steps(project(), {}, {}, {}).empty());
}

TEST(GuideStepBuilder, ShortcutsKeepAwayFromOtherSteps) {
    EXPECT_EQ(times(GuideStepBuilder::steps(project(), {click(4.0)}, {key(5.3, {"cmd"})}, {})),
              (std::vector<double>{4.0, 5.3}));
    // Clicks are collected first: a later click within 1.2 s drops the key press.
    EXPECT_EQ(times(GuideStepBuilder::steps(project(), {click(4.0), click(6.4)}, {key(5.3, {"cmd"})}, {})),
              (std::vector<double>{4.0, 6.4}));
    EXPECT_TRUE(GuideStepBuilder::steps(project(), {}, {key(5, {"shift"}), key(6, {"cmd"}, "s", true)}, {}).empty());
    EXPECT_TRUE(GuideStepBuilder::steps(project({clip(0, 4), clip(8, 60)}), {}, {key(5, {"ctrl"})}, {}).empty());
    // Shortcuts also keep away from each other.
    EXPECT_EQ(times(GuideStepBuilder::steps(project(), {}, {key(5, {"alt"}), key(6, {"alt"}), key(6.2, {"ctrl"})}, {})),
              (std::vector<double>{5, 6.2}));
}

TEST(GuideStepBuilder, TitlesNameTheClickedControlTheSpotOrTheShortcut) {
    const std::vector<ElementHit> elements{hit(1.1, "AXButton", "  Save \n"), hit(5.0, "AXButton"),
                                           hit(9.0, "AXToolbar"), hit(13.2, "AXButton", "Far")};
    const auto steps = GuideStepBuilder::steps(
        project(), {click(1.0), click(5.0), click(9.0), click(13.0, 0.1, 0.1)}, {key(20, {"cmd", "shift"}, "s")}, elements);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].title, "Click \u201CSave\u201D");
    EXPECT_EQ(steps[0].role, "button");
    EXPECT_EQ(steps[0].element, elements[0].rect);
    EXPECT_EQ(steps[1].title, "Click the button");
    EXPECT_EQ(steps[2].title, "Click the toolbar");
    // The only hit is 0.2 s away: no element.
    EXPECT_EQ(steps[3].title, "Click near the top left");
    EXPECT_FALSE(steps[3].element.has_value());
    EXPECT_FALSE(steps[3].role.has_value());
    EXPECT_EQ(steps[3].point, (Point2{0.1, 0.1}));
    EXPECT_EQ(steps[4].shortcut, key(20, {"cmd", "shift"}, "s").label());
    EXPECT_EQ(steps[4].title, "Press " + key(20, {"cmd", "shift"}, "s").label());
    EXPECT_FALSE(steps[4].point.has_value());
    EXPECT_FALSE(steps[4].element.has_value());
}

TEST(GuideStepBuilder, NarrationWindows) {
    Project p = project();
    Transcript t;
    const auto add = [&](std::string text, double start, bool deleted = false) {
        TranscriptWord w;
        w.text = std::move(text);
        w.start = start;
        w.end = start + 0.2;
        w.isDeleted = deleted;
        t.words.push_back(w);
    };
    add("early", 3.9);  // before the first window: nobody's
    add("first", 4.0);
    add("gone", 5.0, true);
    add("before", 11.1);
    add("second", 11.2);
    add("after", 13.1);
    add("late", 13.2);
    add(" padded ", 12);
    p.transcript = t;
    const auto steps = GuideStepBuilder::steps(p, {click(10), click(12)}, {}, {});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].narration, "first before");
    EXPECT_EQ(steps[1].narration, "second after  padded");
    EXPECT_EQ(GuideStepBuilder::steps(project(), {click(10)}, {}, {})[0].narration, "");
}

TEST(GuideStepBuilder, RoleWordsAndPositionPhrases) {
    const struct {
        const char* role;
        const char* words;
    } roles[] = {{"AXButton", "button"},        {"AXPopUpButton", "pop-up menu"},  {"AXMenuBarItem", "menu"},
                 {"AXCheckBox", "checkbox"},    {"AXRadioButton", "option"},       {"AXStaticText", "text"},
                 {"AXDisclosureTriangle", "disclosure arrow"}, {"AXSearchField", "search field"},
                 {"AXSplitGroup", "split group"}, {"AXWebArea", "web area"},       {"Toolbar", "toolbar"},
                 {"", ""},                      {"AX", ""},                        {"AXURLField", "u r l field"}};
    for (const auto& r : roles) EXPECT_EQ(GuideStepBuilder::humanRole(r.role), r.words) << r.role;

    const struct {
        Point2 p;
        const char* phrase;
    } places[] = {{{0.1, 0.1}, "top left"}, {{0.5, 0.9}, "bottom"}, {{0.9, 0.5}, "right"},
                  {{0.5, 0.5}, "middle"},   {{0.33, 0.33}, "middle"}, {{0.67, 0.67}, "middle"},
                  {{0.9, 0.95}, "bottom right"}, {{0.1, 0.5}, "left"}, {{0.5, 0.1}, "top"}};
    for (const auto& pl : places) EXPECT_EQ(GuideStepBuilder::positionPhrase(pl.p), pl.phrase);
}

}  // namespace
}  // namespace qm
