// Keys named by the desktop's layout: the same key positions in two layouts, where each desktop
// keeps its layout, and the fallback to "us".
#include <gtest/gtest.h>
#include <linux/input.h>

#include "capture/key_recorder.hpp"
#include "platform/input/key_names.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

TEST(KeyNames, TheSameKeysInTwoLayouts) {
    const auto us = KeyNames::make({"us", ""});
    const auto german = KeyNames::make({"de", ""});
    ASSERT_TRUE(us && german) << "xkbcommon's layout data (xkb-data) is installed";
    struct Case {
        int code;
        const char* inUS;
        const char* inGerman;
    };
    const Case cases[] = {
        {KEY_Z, "z", "y"}, {KEY_Y, "y", "z"}, {KEY_A, "a", "a"}, {KEY_SEMICOLON, ";", "ö"},
        {KEY_MINUS, "-", "ß"}, {KEY_1, "1", "1"}, {KEY_ENTER, "return", "return"}, {KEY_F5, "f5", "f5"},
        {KEY_LEFT, "left", "left"},
    };
    for (const auto& c : cases) {
        const std::uint32_t keycode = static_cast<std::uint32_t>(c.code) + 8;
        EXPECT_EQ(KeyRecorder::keyEvent(1, us->unshiftedKeysym(keycode), keycode, {}, false).key, c.inUS) << c.code;
        EXPECT_EQ(KeyRecorder::keyEvent(1, german->unshiftedKeysym(keycode), keycode, {}, false).key, c.inGerman)
            << c.code;
    }
    // Modifiers are modifiers in both, so shortcuts are told apart alike.
    for (const auto& names : {us, german}) {
        EXPECT_TRUE(KeyRecorder::isModifier(names->unshiftedKeysym(KEY_LEFTCTRL + 8)));
        EXPECT_TRUE(KeyRecorder::isModifier(names->unshiftedKeysym(KEY_LEFTMETA + 8)));
        EXPECT_TRUE(KeyRecorder::isModifier(names->unshiftedKeysym(KEY_RIGHTSHIFT + 8)));
    }
    // A German Ctrl+Z (the key where the US layout has Y) is Ctrl+Z, stored as the US "z".
    const std::uint32_t z = german->unshiftedKeysym(KEY_Y + 8);
    const KeyEvent undo = KeyRecorder::keyEvent(1, z, KEY_Y + 8, {german->unshiftedKeysym(KEY_LEFTCTRL + 8)}, false);
    EXPECT_EQ(undo.key, "z");
    EXPECT_EQ(undo.code, 6);
    EXPECT_EQ(undo.mods, std::vector<std::string>{"ctrl"});
}

TEST(KeyNames, ALayoutThatCannotBeMadeFallsBackToUS) {
    EXPECT_FALSE(KeyNames::make({"no-such-layout", ""}));
    const auto names = KeyNames::makeOrUS({"no-such-layout", ""});
    ASSERT_TRUE(names);
    EXPECT_EQ(names->layout(), (KeyboardLayout{"us", ""}));
    EXPECT_EQ(names->unshiftedKeysym(KEY_Z + 8), std::uint32_t{'z'});
    const auto variant = KeyNames::makeOrUS({"fr", "bepo"});
    ASSERT_TRUE(variant);
    EXPECT_EQ(variant->layout(), (KeyboardLayout{"fr", "bepo"}));
}

TEST(KeyboardLayoutPlaces, WhatEachPlaceSays) {
    struct Case {
        const char* name;
        std::optional<KeyboardLayout> layout;
        std::optional<KeyboardLayout> expected;
    };
    const Case cases[] = {
        {"GNOME, a variant", layoutFromGnomeSources("[('xkb', 'de+nodeadkeys'), ('xkb', 'us')]"),
         KeyboardLayout{"de", "nodeadkeys"}},
        {"GNOME, an input method first", layoutFromGnomeSources("[('ibus', 'anthy'), ('xkb', 'jp')]"),
         KeyboardLayout{"jp", ""}},
        {"GNOME, none", layoutFromGnomeSources("@a(ss) []"), std::nullopt},
        {"KDE", layoutFromKxkbrc("[$Version]\nupdate_info=x\n\n[Layout]\nDisplayNames=,\nLayoutList=fr,us\n"
                                 "Use=true\nVariantList=oss,\n"),
         KeyboardLayout{"fr", "oss"}},
        {"KDE, layouts not used", layoutFromKxkbrc("[Layout]\nLayoutList=fr\nUse=false\n"), std::nullopt},
        {"KDE, another group's list", layoutFromKxkbrc("[Other]\nLayoutList=fr\n"), std::nullopt},
        {"system file", layoutFromDefaultKeyboard("# comment\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"gb,us\"\n"
                                                  "XKBVARIANT=\"extd,\"\nXKBOPTIONS=\"\"\n"),
         KeyboardLayout{"gb", "extd"}},
        {"system file without a layout", layoutFromDefaultKeyboard("XKBMODEL=pc105\n"), std::nullopt},
        {"system file, an empty layout", layoutFromDefaultKeyboard("XKBLAYOUT=\"\"\n"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.layout, c.expected) << c.name;
}

TEST(KeyboardLayoutPlaces, TheDesktopsOwnComesFirstThenTheSystemsThenUS) {
    const auto text = [](std::optional<std::string> value) { return [value] { return value; }; };
    KeyboardLayoutSources sources;
    sources.gnomeSources = text("[('xkb', 'de')]");
    sources.kxkbrc = text("[Layout]\nLayoutList=fr\n");
    sources.defaultKeyboard = text("XKBLAYOUT=\"gb\"\n");
    struct Case {
        const char* desktop;
        std::optional<std::string> environmentLayout;
        KeyboardLayout expected;
    };
    const Case cases[] = {
        {"ubuntu:GNOME", std::nullopt, {"de", ""}},
        {"KDE", std::nullopt, {"fr", ""}},
        {"sway", std::nullopt, {"gb", ""}},
        {"sway", "se", {"se", ""}},
        {"GNOME", "se", {"de", ""}},
    };
    for (const auto& c : cases) {
        KeyboardLayoutSources s = sources;
        s.desktop = c.desktop;
        s.defaultLayout = text(c.environmentLayout);
        EXPECT_EQ(desktopKeyboardLayout(s), c.expected) << c.desktop;
    }
    // A GNOME desktop that names no layout, and no system file: "us".
    KeyboardLayoutSources bare;
    bare.desktop = "GNOME";
    bare.gnomeSources = text(std::nullopt);
    EXPECT_EQ(desktopKeyboardLayout(bare), (KeyboardLayout{"us", ""}));
}

}  // namespace
}  // namespace qm
