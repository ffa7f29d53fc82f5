#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/app_settings.hpp"
#include "core/settings/hotkey.hpp"
#include "core/settings/user_defaults.hpp"
#include "settings_fixture.hpp"

namespace qm {
namespace {

using namespace CarbonModifier;

TEST(HotkeyTextTest, DefaultBindingsAndTheirText) {
    struct Row {
        HotkeyAction action;
        std::optional<KeyCombo> combo;
        const char* text;
    };
    const std::vector<Row> rows = {
        {HotkeyAction::startStop, KeyCombo{15, 0x1100}, "Ctrl+Super+R"},
        {HotkeyAction::showPicker, KeyCombo{36, 0x900}, "Ctrl+Alt+Return"},
        {HotkeyAction::pauseResume, KeyCombo{35, 0x1100}, "Ctrl+Super+P"},
        {HotkeyAction::restart, std::nullopt, ""},
        {HotkeyAction::flag, KeyCombo{3, 0x1900}, "Ctrl+Alt+Super+F"},
        {HotkeyAction::prompter, KeyCombo{47, 0x900}, "Ctrl+Alt+."},
    };
    ASSERT_EQ(rows.size(), allCases<HotkeyAction>().size());
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(toString(row.action)));
        EXPECT_EQ(defaultCombo(row.action), row.combo);
        if (row.combo) {
            EXPECT_EQ(row.combo->displayString(), row.text);
        }
    }
}

TEST(HotkeyTextTest, ModifiersAlwaysShowInOneOrderBeforeTheKey) {
    const std::vector<std::pair<KeyCombo, std::string>> rows = {
        {{15, command}, "Ctrl+R"},
        {{15, option}, "Alt+R"},
        {{15, shift}, "Shift+R"},
        {{15, control}, "Super+R"},
        {{15, 0}, "R"},
        {{15, control | option | shift | command}, "Ctrl+Alt+Shift+Super+R"},  // 0x1B00
        {{15, shift | 0x1}, "Shift+R"},                                      // unknown bits are carried, not shown
        {{49, command}, "Ctrl+Space"},
        {{65, control}, "Super+key65"},
        {{122, option}, "Alt+F1"},
        {{111, 0}, "F12"},
        {{123, shift}, "Shift+Left"},
        {{53, command}, "Ctrl+Esc"},
        {{42, command}, "Ctrl+\\"},
        {{39, command}, "Ctrl+'"},
        {{50, command}, "Ctrl+`"},
        {{51, command}, "Ctrl+Backspace"},
        {{117, 0}, "Del"},
        {{116, option}, "Alt+PgUp"},
        {{76, command}, "Ctrl+Enter"},
    };
    for (const auto& [combo, text] : rows) EXPECT_EQ(combo.displayString(), text) << combo.keyCode;
}

TEST(HotkeyTextTest, KeyNamesCoverBothTables) {
    EXPECT_EQ(namedKeyCodes().size(), 27u);
    EXPECT_EQ(characterKeyCodes().size(), 47u);
    // The character keys are the ANSI codes 0 to 50 except 10, 36, 48 and 49.
    std::vector<std::uint32_t> codes;
    for (const auto& [code, c] : characterKeyCodes()) codes.push_back(code);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t c = 0; c <= 50; ++c)
        if (c != 10 && c != 36 && c != 48 && c != 49) expected.push_back(c);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(keyNameForKeyCode(15), "r");
    EXPECT_EQ(keyNameForKeyCode(36), "\u21A9");
    EXPECT_EQ(keyNameForKeyCode(76), "\u21A9");
    EXPECT_EQ(keyNameForKeyCode(49), "Space");
    EXPECT_EQ(keyNameForKeyCode(109), "F10");
    EXPECT_EQ(keyNameForKeyCode(65), "key65");
    EXPECT_EQ(keyNameForKeyCode(4000000000u), "key4000000000");
}

TEST(HotkeyTextTest, EventFlagsBecomeTheStoredMask) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> rows = {
        {EventModifier::ctrl | EventModifier::shift, 0x300},
        {EventModifier::capsLock, 0},
        {EventModifier::numLock | EventModifier::capsLock | EventModifier::alt, 0x800},
        {EventModifier::super, 0x1000},
        {EventModifier::ctrl | EventModifier::alt | EventModifier::shift | EventModifier::super, 0x1B00},
        {0xFFFF0000u, 0},
    };
    for (const auto& [flags, mask] : rows) EXPECT_EQ(carbonModifiersFromEventFlags(flags), mask) << flags;
}

class HotkeyBindingTest : public test::SettingsFolders {};

// What is stored under a binding's key decides between the default, no hot key and a combination.
TEST_F(HotkeyBindingTest, StoredValuesGiveTheDefaultNoneOrTheCombination) {
    struct Row {
        const char* stored;  // JSON text of the key's value; empty: the key is missing
        std::optional<KeyCombo> expected;
    };
    const auto flagDefault = defaultCombo(HotkeyAction::flag);
    const std::vector<Row> rows = {
        {"", flagDefault},                                             // never written
        {R"("not data")", flagDefault},                               // a text: another type of value
        {"12", flagDefault},                                          // a number: another type
        {"true", flagDefault},                                        // a Boolean: another type
        {"null", std::nullopt},                                       // cleared by the user
        {R"({"keyCode": 3})", std::nullopt},                          // lacks carbonModifiers
        {R"({"keyCode": -1, "carbonModifiers": 256})", std::nullopt}, // out of range
        {R"({"keyCode": 4294967296, "carbonModifiers": 256})", std::nullopt},
        {R"({"keyCode": "3", "carbonModifiers": 256})", std::nullopt},
        {"[3, 256]", std::nullopt},                                   // JSON, but not a combination
        {R"({"keyCode": 1, "carbonModifiers": 512, "extra": 1})", KeyCombo{1, 512}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        writeSettings(*row.stored ? std::string(R"({"hotkey.flag": )") + row.stored + "}" : "{}");
        UserDefaults d(paths.settingsFile());
        AppSettings s(d, paths);
        EXPECT_EQ(s.hotkeyFor(HotkeyAction::flag), row.expected);
    }
}

TEST_F(HotkeyBindingTest, ClearingABindingStoresNullAndTheDefaultDoesNotReturn) {
    UserDefaults d(paths.settingsFile());
    AppSettings s(d, paths);
    for (auto action : allCases<HotkeyAction>()) EXPECT_EQ(s.hotkeyFor(action), defaultCombo(action));
    std::vector<std::string> heard;
    s.addObserver([&](std::string_view key) { heard.emplace_back(key); });

    s.setHotkey(std::nullopt, HotkeyAction::startStop);
    s.setHotkey(KeyCombo{17, command | shift}, HotkeyAction::restart);
    EXPECT_EQ(heard, (std::vector<std::string>{"hotkey.startStop", "hotkey.restart"}));

    UserDefaults again(paths.settingsFile());
    EXPECT_TRUE(again.value("hotkey.startStop")->is_null());
    AppSettings reread(again, paths);
    EXPECT_EQ(reread.hotkeyFor(HotkeyAction::startStop), std::nullopt);
    EXPECT_EQ(reread.hotkeyFor(HotkeyAction::restart), (KeyCombo{17, 0x300}));
    EXPECT_EQ(*again.value("hotkey.restart"), Json::parse(R"({"keyCode":17,"carbonModifiers":768})"));
}

}  // namespace
}  // namespace qm
