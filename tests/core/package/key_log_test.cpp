#include "core/package/key_log.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "core/editing/typing_detector.hpp"

namespace qm {
namespace {

KeyEvent key(double t, std::string name, std::vector<std::string> mods = {}, bool repeat = false) {
    return {t, std::move(name), 0, std::move(mods), repeat};
}

TEST(KeyEvent, LabelAndComboFollowTheirFixedOrders) {
    const struct {
        KeyEvent event;
        const char* label;
        const char* combo;
        bool command;
    } cases[] = {
        {key(0, "S", {"cmd", "shift"}), "Shift+Super+S", "shift+cmd+s", true},
        {key(0, "left", {"alt"}), "Alt+\u2190", "alt+left", true},
        {key(0, "z", {"ctrl"}), "Ctrl+Z", "ctrl+z", true},
        {key(0, "k", {"shift", "fn", "alt", "ctrl", "cmd"}), "Ctrl+Alt+Shift+Super+K", "ctrl+alt+shift+cmd+fn+k", true},
        {key(0, "a", {"shift"}), "Shift+A", "shift+a", false},
        {key(0, "a", {"fn", "Cmd", "hyper"}), "A", "fn+a", false},
        {key(0, "Return", {}), "\u21A9", "return", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.event.label(), c.label) << c.combo;
        EXPECT_EQ(c.event.combo(), c.combo);
        EXPECT_EQ(c.event.hasCommandModifier(), c.command) << c.combo;
    }
}

TEST(KeyEvent, GlyphsOfNamedKeysCharactersAndLongerNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"Return", "\u21A9"}, {"ENTER", "\u21A9"},   {"escape", "\u238B"}, {"tab", "\u21E5"},
        {"space", "Space"},   {"backspace", "\u232B"}, {"forwarddelete", "\u2326"}, {"pagedown", "\u21DF"},
        {"a", "A"},           {"f12", "F12"},       {"\u00e9", "\u00c9"}, {"\u00df", "SS"},
        {"e\u0301", "E\u0301"}, {"numpad five", "Numpad Five"}, {"?", "?"}, {"", ""},
    };
    for (const auto& [name, glyph] : cases) EXPECT_EQ(KeyEvent::glyph(name), glyph) << name;
}

TEST(KeyLogCodec, LinesRoundTripAndDamagedLinesAreSkippedOneByOne) {
    const KeyEvent a{2.5, "s", 1, {"cmd", "shift"}, false};
    const KeyEvent b{1.25, "return", 36, {}, true};
    const auto lineA = KeyLogCodec::encodeLine(a);
    const auto lineB = KeyLogCodec::encodeLine(b);
    ASSERT_TRUE(lineA && lineB);
    EXPECT_EQ(lineA->back(), '\n');
    EXPECT_EQ(lineA->find(' '), std::string::npos);
    EXPECT_EQ(std::count(lineA->begin(), lineA->end(), '\n'), 1);

    const std::string file = *lineA + "\n" + "{not json\n" + R"({"t":2,"key":"x","code":7,"mods":[]})" + "\n" +
                             R"({"t":2,"key":"x","code":7,"mods":[1],"repeat":false})" + "\n" +
                             R"({"t":"2","key":"x","code":7,"mods":[],"repeat":false})" + "\n" + *lineB;
    EXPECT_EQ(KeyLogCodec::decode(file), (std::vector<KeyEvent>{b, a}));  // sorted by time
    EXPECT_TRUE(KeyLogCodec::decode("").empty());
    EXPECT_TRUE(KeyLogCodec::decode("\n\n[]\n42\n").empty());
}

TEST(KeyLogCodec, EqualTimesKeepFileOrder) {
    std::string file;
    for (const char* name : {"c", "a", "b"}) file += *KeyLogCodec::encodeLine(key(1, name));
    const auto events = KeyLogCodec::decode(file);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].key, "c");
    EXPECT_EQ(events[2].key, "b");
}

TEST(KeyLogCodec, UnwritableEventsGiveNoLine) {
    EXPECT_FALSE(KeyLogCodec::encodeLine(key(std::numeric_limits<double>::quiet_NaN(), "a")));
    EXPECT_FALSE(KeyLogCodec::encodeLine(key(std::numeric_limits<double>::infinity(), "a")));
    EXPECT_FALSE(KeyLogCodec::encodeLine(key(1, "\xff\xfe")));  // not UTF-8
}

TEST(KeyLogCodec, LoadGivesEmptyForMissingFile) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "key_log_load";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(KeyLogCodec::load(dir / "missing.ndjson").empty());
    std::ofstream(dir / "keys.ndjson") << *KeyLogCodec::encodeLine(key(3, "q", {"ctrl"}));
    EXPECT_EQ(KeyLogCodec::load(dir / "keys.ndjson").size(), 1u);
    EXPECT_TRUE(KeyLogCodec::load(dir).empty());  // a folder cannot be read as a file
}

TEST(TypingDetector, BurstsRatesAndSpeeds) {
    std::vector<KeyEvent> slow;
    for (int i = 0; i < 10; ++i) slow.push_back(key(0.3 * i, "a"));
    const auto one = TypingDetector::detect(slow);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].range.start, 0);
    EXPECT_DOUBLE_EQ(one[0].range.end, 0.3 * 9 + 0.1);
    EXPECT_NEAR(one[0].keysPerSecond, 10 / 2.8, 1e-9);
    EXPECT_EQ(one[0].suggestedSpeed, 2);

    std::vector<KeyEvent> fast;
    for (int i = 0; i < 30; ++i) fast.push_back(key(i * 2.8 / 29, "b"));
    const auto quick = TypingDetector::detect(fast);
    ASSERT_EQ(quick.size(), 1u);
    EXPECT_NEAR(quick[0].keysPerSecond, 30 / 2.9, 1e-9);
    EXPECT_EQ(quick[0].suggestedSpeed, 4);
}

TEST(TypingDetector, PausesSplitAndNonTypingKeysAreIgnored) {
    std::vector<KeyEvent> events;
    for (int i = 0; i < 10; ++i) events.push_back(key(0.3 * i, "a"));
    // Inside the burst: shortcuts, navigation keys and repeats neither break nor extend it.
    events.insert(events.begin() + 5, {key(1.4, "left"), key(1.45, "c", {"cmd"}), key(1.46, "a", {}, true),
                                       key(1.47, "Escape")});
    // 1.3 s after the last letter a new burst would start; too short to count.
    for (int i = 0; i < 3; ++i) events.push_back(key(2.7 + 1.3 + 0.3 * i, "b"));
    // Typing with shift or fn still counts.
    const auto found = TypingDetector::detect(events);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_DOUBLE_EQ(found[0].range.end, 2.8);

    std::vector<KeyEvent> shifted;
    for (int i = 0; i < 10; ++i) shifted.push_back(key(0.3 * i, "A", {i % 2 ? "shift" : "fn"}));
    EXPECT_EQ(TypingDetector::detect(shifted).size(), 1u);
    EXPECT_TRUE(TypingDetector::detect({}).empty());
}

}  // namespace
}  // namespace qm
