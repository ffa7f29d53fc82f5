#include "core/editing/keystroke_filter.hpp"
#include "core/motion/timeline_mapper.hpp"
#include "core/package/key_log.hpp"

#include <gtest/gtest.h>

namespace qm {
namespace {

KeyEvent key(double t, std::string name, std::vector<std::string> mods = {}, bool repeat = false) {
    return {t, std::move(name), 0, std::move(mods), repeat};
}
KeyEvent ctrlZ(double t, bool repeat = false) { return key(t, "z", {"ctrl"}, repeat); }

TimelineMapper mapperOf(std::vector<std::pair<double, double>> ranges) {
    std::vector<Clip> clips;
    for (const auto& [start, end] : ranges) {
        Clip c;
        c.sourceStart = start;
        c.sourceEnd = end;
        clips.push_back(c);
    }
    return TimelineMapper(std::move(clips));
}

const TimelineMapper whole = mapperOf({{0, 60}});

TEST(KeystrokeFilter, QuickPressesOfOneShortcutGroupIntoOneItem) {
    auto items = KeystrokeFilter::displayable({ctrlZ(1.0), ctrlZ(1.3), ctrlZ(1.7)}, {}, whole);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], (DisplayedKeystroke{0, "Ctrl+Z", "ctrl+z", 1.0, 1.0, 1.7 + 1.2, 3, false}));

    // A fourth press 1 s after the item began starts a new one and cuts the first short.
    items = KeystrokeFilter::displayable({ctrlZ(1.0), ctrlZ(1.3), ctrlZ(1.7), ctrlZ(2.0)}, {}, whole);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].count, 3);
    EXPECT_DOUBLE_EQ(items[0].end, 2.0);
    EXPECT_EQ(items[1].id, 3);
    EXPECT_EQ(items[1].count, 1);
    EXPECT_DOUBLE_EQ(items[1].end, 3.2);

    // Held-key repeats join however long they last; another shortcut never joins.
    items = KeystrokeFilter::displayable(
        {ctrlZ(1.0), ctrlZ(2.0, true), ctrlZ(3.0, true), ctrlZ(4.0, true), key(4.1, "z", {"ctrl", "shift"})}, {},
        whole);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].count, 4);
    EXPECT_DOUBLE_EQ(items[0].end, 4.1);
    EXPECT_EQ(items[1].label, "Ctrl+Shift+Z");
}

TEST(KeystrokeFilter, SingleKeysShowOnlyWhenAskedForAndIsolated) {
    const std::vector<KeyEvent> events{key(5, "a"),  key(7, "b"),      key(7.5, "c"),
                                       key(9, "d", {}, true), key(11, "e", {"shift"}), key(11.5, "s", {"alt"})};
    KeystrokeSettings settings;
    auto items = KeystrokeFilter::displayable(events, settings, whole);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].combo, "alt+s");

    settings.showSingleKeys = true;
    items = KeystrokeFilter::displayable(events, settings, whole);
    ASSERT_EQ(items.size(), 2u);  // "a" alone; b and c too close, d a repeat, e next to a shortcut
    EXPECT_EQ(items[0].id, 0);
    EXPECT_EQ(items[0].label, "A");
    EXPECT_EQ(items[1].id, 5);
}

TEST(KeystrokeFilter, CutMomentsYieldNothingAndGroupingIsInOutputTime) {
    const TimelineMapper cut = mapperOf({{0, 2}, {4, 10}});
    // 4.2 s maps to 2.2 s: within 0.8 s of the item at 1.5 s, so it joins across the cut.
    auto items = KeystrokeFilter::displayable({ctrlZ(1.5), ctrlZ(3), ctrlZ(4.2)}, {}, cut);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].count, 2);
    EXPECT_DOUBLE_EQ(items[0].end, 2.2 + 1.2);
    // 4.5 s maps to 2.5 s: a new item.
    items = KeystrokeFilter::displayable({ctrlZ(1.5), ctrlZ(3), ctrlZ(4.5)}, {}, cut);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].id, 2);
    EXPECT_DOUBLE_EQ(items[1].start, 2.5);
    EXPECT_DOUBLE_EQ(items[1].sourceTime, 4.5);
    EXPECT_TRUE(KeystrokeFilter::displayable({ctrlZ(3)}, {}, cut).empty());
}

TEST(KeystrokeFilter, HiddenItemsStayFlagged) {
    const std::vector<KeyEvent> events{ctrlZ(1), key(3, "s", {"ctrl"}), ctrlZ(5), ctrlZ(5.2)};
    KeystrokeSettings byIndex;
    byIndex.disabledEventIDs = {2, 3};
    auto items = KeystrokeFilter::displayable(events, byIndex, whole);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_FALSE(items[0].isDisabled);
    EXPECT_FALSE(items[1].isDisabled);
    EXPECT_TRUE(items[2].isDisabled);  // starts with press 2; press 3 only joins it

    KeystrokeSettings byCombo;
    byCombo.disabledCombos = {"ctrl+z"};
    items = KeystrokeFilter::displayable(events, byCombo, whole);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].isDisabled);
    EXPECT_FALSE(items[1].isDisabled);
    EXPECT_TRUE(items[2].isDisabled);
}

}  // namespace
}  // namespace qm
