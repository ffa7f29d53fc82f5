// Which of the kernel's input devices the reader opens, the folder it scans, and the rights it
// gives up.
#include <gtest/gtest.h>
#include <linux/input.h>

#include <fstream>
#include <set>

#include "platform/input/input_devices.hpp"
#include "platform/input/input_reader_rights.hpp"
#include "support/scratch_folder.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(InputDevices, KeyboardsAndPointingDevicesOnly) {
    using Codes = std::set<std::pair<unsigned, unsigned>>;
    const Codes letters = {{EV_KEY, KEY_A}, {EV_KEY, KEY_Z}, {EV_KEY, KEY_SPACE}, {EV_KEY, KEY_ENTER}};
    struct Case {
        const char* name;
        Codes codes;
        InputDeviceRole role;
    };
    Codes keyboardAndTouchpad = letters;
    keyboardAndTouchpad.insert({EV_KEY, BTN_LEFT});
    const Case cases[] = {
        {"keyboard", letters, {true, false}},
        {"mouse", {{EV_KEY, BTN_LEFT}, {EV_KEY, BTN_RIGHT}, {EV_REL, REL_X}, {EV_REL, REL_WHEEL}}, {false, true}},
        {"touchpad", {{EV_KEY, BTN_LEFT}, {EV_KEY, BTN_TOUCH}, {EV_ABS, ABS_X}}, {false, true}},
        {"wheel only", {{EV_REL, REL_WHEEL}}, {false, true}},
        {"keyboard with a pointing stick", keyboardAndTouchpad, {true, true}},
        {"power button", {{EV_KEY, KEY_POWER}}, {false, false}},
        {"media keys", {{EV_KEY, KEY_VOLUMEUP}, {EV_KEY, KEY_PLAYPAUSE}}, {false, false}},
        {"lid switch", {{EV_SW, SW_LID}}, {false, false}},
        {"joystick", {{EV_KEY, BTN_TRIGGER}, {EV_ABS, ABS_X}}, {false, false}},
        {"touch screen", {{EV_KEY, BTN_TOUCH}, {EV_ABS, ABS_MT_POSITION_X}}, {false, false}},
        {"pen", {{EV_KEY, BTN_TOOL_PEN}, {EV_KEY, BTN_STYLUS}, {EV_ABS, ABS_X}}, {false, false}},
    };
    for (const auto& c : cases) {
        const InputDeviceRole role =
            classifyInputDevice([&](unsigned type, unsigned code) { return c.codes.count({type, code}) != 0; });
        EXPECT_EQ(role, c.role) << c.name;
        EXPECT_EQ(role.wanted(), c.role.keyboard || c.role.pointer) << c.name;
    }
}

TEST(InputDevices, TheScanTakesEventNodesInTheirOrder) {
    testing::ScratchFolder folder;
    for (const char* name : {"event10", "event2", "event0", "mouse0", "event", "event1x", "js0", "eventx"})
        std::ofstream(folder.path() / name) << "";
    fs::create_directories(folder.path() / "by-id");
    std::vector<std::string> names;
    for (const auto& node : inputDeviceNodes(folder.path())) names.push_back(node.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"event0", "event2", "event10"}));
    // Plain files are no devices: nothing is opened, nothing is left open.
    EXPECT_TRUE(openInputDevices(folder.path()).empty());
    EXPECT_TRUE(inputDeviceNodes(folder.path() / "missing").empty());
    EXPECT_TRUE(openInputDevices(folder.path() / "missing").empty());
}

TEST(InputReaderRights, WhatTheReaderDropsTo) {
    using To = RightsDrop::To;
    struct Case {
        uid_t euid;
        const char* pkexecUID;
        std::optional<RightsDrop> drop;
    };
    const Case cases[] = {
        {1000, nullptr, RightsDrop{}},
        {1000, "1001", RightsDrop{}},  // an ordinary user has nothing to give up
        {0, nullptr, RightsDrop{To::nobody, 0}},
        {0, "1000", RightsDrop{To::invokingUser, 1000}},
        {0, "0", std::nullopt},
        {0, "", std::nullopt},
        {0, "1000x", std::nullopt},
        {0, "-5", std::nullopt},
        {0, "99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plannedRightsDrop(c.euid, c.pkexecUID), c.drop) << c.euid << " " << (c.pkexecUID ? c.pkexecUID : "-");
}

}  // namespace
}  // namespace qm
