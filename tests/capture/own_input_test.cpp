// The presses the program's own windows received, told apart from the user's work: which raw
// events the interface's presses claim, when a held press is decided, the program's hot keys,
// and the cursor, element and key logs of a take that also worked the program's own controls.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "capture/cursor_recorder.hpp"
#include "capture/key_recorder.hpp"
#include "capture/own_input.hpp"
#include "core/package/element_log.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t ms = 1'000'000;

RawInput raw(RawInput::Kind kind, std::int64_t host, std::uint32_t detail, std::optional<std::uint32_t> stamp) {
    RawInput input;
    input.kind = kind;
    input.host = host;
    input.detail = detail;
    input.windowTime = stamp;
    input.position = Point2{300, 200};
    return input;
}

OwnPress own(OwnPress::Kind kind, std::int64_t host, std::uint32_t detail, std::optional<std::uint32_t> stamp) {
    OwnPress press;
    press.kind = kind;
    press.host = host;
    press.detail = detail;
    press.windowTime = stamp;
    return press;
}

TEST(OwnInput, ClaimsOnlyTheEventsItsWindowsGot) {
    using R = RawInput::Kind;
    using O = OwnPress::Kind;
    const std::int64_t t = 50'000 * ms;
    struct Case {
        const char* name;
        OwnPress press;
        RawInput input;
        bool claimed;
    };
    const Case cases[] = {
        {"same stamp, same button", own(O::buttonDown, t + 900 * ms, 1, 7000), raw(R::buttonDown, t, 1, 7000), true},
        {"the release too", own(O::buttonUp, t + 5 * ms, 3, 7100), raw(R::buttonUp, t, 3, 7100), true},
        {"another press of the display", own(O::buttonDown, t, 1, 7000), raw(R::buttonDown, t, 1, 7003), false},
        {"another button", own(O::buttonDown, t, 3, 7000), raw(R::buttonDown, t, 1, 7000), false},
        {"a press is not a release", own(O::buttonUp, t, 1, 7000), raw(R::buttonDown, t, 1, 7000), false},
        {"a wheel step, either way", own(O::wheel, t, 0, 7002), raw(R::buttonDown, t, 5, 7000), true},
        {"a wheel's release is nothing", own(O::wheel, t, 0, 7000), raw(R::buttonUp, t, 4, 7000), false},
        {"a key", own(O::keyDown, t, 38, 8000), raw(R::keyDown, t, 38, 8000), true},
        {"a key of unknown code", own(O::keyDown, t, 0, 8000), raw(R::keyDown, t, 38, 8000), true},
        {"another key", own(O::keyDown, t, 39, 8000), raw(R::keyDown, t, 38, 8000), false},
        // Without the display server's stamp on one side, by the host clock: the interface
        // handles a press after the raw event arrives, on a busy machine up to a second after.
        {"no stamp: handled soon after", own(O::buttonDown, t + 700 * ms, 1, std::nullopt), raw(R::buttonDown, t, 1, 7000), true},
        {"no stamp: handled just before", own(O::buttonDown, t - 150 * ms, 1, 7000), raw(R::buttonDown, t, 1, std::nullopt), true},
        {"no stamp: far too late", own(O::buttonDown, t + 1500 * ms, 1, std::nullopt), raw(R::buttonDown, t, 1, 7000), false},
        {"no stamp: long before", own(O::buttonDown, t - 400 * ms, 1, std::nullopt), raw(R::buttonDown, t, 1, 7000), false},
    };
    for (const auto& c : cases) {
        OwnInput input;
        input.attach();
        input.note(c.press);
        EXPECT_EQ(input.claim(c.input), c.claimed) << c.name;
        // One press of the program's windows explains one event of the display, never two.
        if (c.claimed) {
            EXPECT_FALSE(input.claim(c.input)) << c.name;
        }
    }
}

TEST(OwnInput, APressIsDecidedOnceTheInterfaceIsHeardFromAfterIt) {
    OwnInput detached;
    EXPECT_TRUE(detached.decidable(1000 * ms, 1000 * ms)) << "no interface claims anything: decided at once";

    OwnInput input;
    input.attach();
    const std::int64_t at = 80'000 * ms;
    input.noteAlive(at + 50 * ms);
    EXPECT_FALSE(input.decidable(at, at + 60 * ms)) << "the interface may not have read the press yet";
    input.noteAlive(at + OwnInput::settleNanos);
    EXPECT_TRUE(input.decidable(at, at + OwnInput::settleNanos));
    // An interface that stalls holds nothing back for ever.
    EXPECT_FALSE(input.decidable(at + 5000 * ms, at + 6000 * ms));
    EXPECT_TRUE(input.decidable(at + 5000 * ms, at + 5000 * ms + OwnInput::longestWaitNanos));
    // The interface gone, nothing waits for it.
    input.detach();
    EXPECT_TRUE(input.decidable(at + 9000 * ms, at + 9000 * ms));
}

TEST(OwnInput, TheProgramsHotKeysByTheirCombination) {
    OwnInput input;
    // Ctrl+Super+P (pause) and Ctrl+Alt+Super+F (flag); P is code 35, F is 3 on the stored keyboard.
    input.setHotkeys({KeyCombo{35, CarbonModifier::command | CarbonModifier::control},
                      KeyCombo{3, CarbonModifier::command | CarbonModifier::option | CarbonModifier::control}});
    struct Case {
        std::int64_t code;
        std::vector<std::string> mods;
        bool hotkey;
    };
    const Case cases[] = {
        {35, {"cmd", "ctrl"}, true},
        {3, {"cmd", "alt", "ctrl"}, true},
        {35, {"ctrl"}, false},
        {35, {"cmd", "shift", "ctrl"}, false},
        {3, {"cmd", "ctrl"}, false},
    };
    for (const auto& c : cases) {
        KeyEvent event;
        event.code = c.code;
        event.mods = c.mods;
        EXPECT_EQ(input.isHotkey(event), c.hotkey) << c.code << " " << c.mods.size();
    }
}

struct TempPackage {
    fs::path folder;
    ProjectPackage package;
    TempPackage()
        : folder(fs::temp_directory_path() /
                 ("qm-own-input-" + std::to_string(::getpid()) + "-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))),
          package(folder / "take.qmproj") {
        package.createDirectories();
    }
    ~TempPackage() { fs::remove_all(folder); }
};

// A take in a fresh package whose clock has run for ten seconds, and an interface that claims
// its presses (and is never heard from, so every press waits for the end of the take).
struct TakeFixture {
    TempPackage temp;
    std::shared_ptr<RecordingClock> clock = std::make_shared<RecordingClock>();
    std::int64_t t0 = hostClockNow();
    std::shared_ptr<OwnInput> input = std::make_shared<OwnInput>();
    TakeFixture() {
        clock->startAt(t0 - 10'000 * ms);
        input->attach();
    }
};

struct ButtonElement final : AccessibleElement {
    std::string role() const override { return "AXButton"; }
    std::optional<std::string> stringAttribute(std::string_view name) const override {
        if (name == "AXTitle") return "Save";
        return std::nullopt;
    }
    std::unique_ptr<AccessibleElement> parent() const override { return nullptr; }
    std::optional<Rect2> frame() const override { return Rect2{280, 190, 60, 24}; }
};

struct ButtonsEverywhere final : Accessibility {
    std::unique_ptr<AccessibleElement> elementAtPoint(Point2) override { return std::make_unique<ButtonElement>(); }
    std::optional<bool> focusIsSecure() override { return false; }
};

// A take's clicks, half of them on the program's own controls: the logs keep the user's.
TEST(OwnInput, ATakeLogsOnlyTheUsersClicksScrollsAndElements) {
    TakeFixture take;
    TempPackage& temp = take.temp;
    const std::shared_ptr<RecordingClock>& clock = take.clock;
    const std::int64_t t0 = take.t0;
    const std::shared_ptr<OwnInput>& input = take.input;
    CursorRecorder recorder(temp.package, clock, std::make_shared<ButtonsEverywhere>(), [] { return Rect2{0, 0, 1280, 800}; },
                            CursorInputs{});
    recorder.setOwnInput(input);
    using R = RawInput::Kind;
    using O = OwnPress::Kind;
    std::uint32_t stamp = 1000;
    auto press = [&](std::uint32_t button, bool ownWindow) {
        stamp += 100;
        const std::int64_t at = t0 + stamp * ms;
        if (ownWindow) {
            input->note(own(button >= 4 ? O::wheel : O::buttonDown, at + 20 * ms, button >= 4 ? 0 : button, stamp));
            if (button < 4) input->note(own(O::buttonUp, at + 25 * ms, button, stamp + 1));
        }
        recorder.handleButton(raw(R::buttonDown, at, button, stamp));
        recorder.handleButton(raw(R::buttonUp, at, button, stamp + 1));
    };
    press(1, false);  // the user's click on a real window
    press(1, true);   // pause on the recording panel
    press(1, true);   // resume
    press(5, false);  // the user's wheel step
    press(4, true);   // a wheel turn over the program's editor
    press(3, true);   // the tray icon's menu
    press(1, false);
    press(1, true);   // stop
    recorder.stop();

    const CursorLog log = CursorLog::load(temp.package.cursorLogURL());
    ASSERT_EQ(log.clicks.size(), 2u);
    EXPECT_EQ(log.clicks[0].button, 0);
    int ups = 0, scrolls = 0;
    for (const CursorEvent& event : log.events) {
        ups += event.kind == CursorEvent::Kind::up;
        scrolls += event.kind == CursorEvent::Kind::scroll;
    }
    EXPECT_EQ(ups, 2);
    EXPECT_EQ(scrolls, 1);
    const auto elements = ElementLogCodec::load(temp.package.elementsURL());
    ASSERT_EQ(elements.size(), 2u) << "a guide step for a control of the program's own";
    EXPECT_DOUBLE_EQ(elements[0].t, log.clicks[0].t);
    EXPECT_DOUBLE_EQ(elements[1].t, log.clicks[1].t);
}

// Keys typed into the program's windows and its hot keys stay out of the key log; the user's
// shortcuts and typing stay in.
TEST(OwnInput, ATakeLogsOnlyTheUsersKeys) {
    TakeFixture take;
    TempPackage& temp = take.temp;
    const std::shared_ptr<RecordingClock>& clock = take.clock;
    const std::int64_t t0 = take.t0;
    const std::shared_ptr<OwnInput>& input = take.input;
    input->setHotkeys({KeyCombo{35, CarbonModifier::command | CarbonModifier::control}});  // Ctrl+Super+P
    KeyRecorder recorder(temp.package, clock, false, std::make_shared<ButtonsEverywhere>());
    recorder.setOwnInput(input);
    using R = RawInput::Kind;
    std::uint32_t stamp = 1000;
    auto key = [&](R kind, std::uint32_t code, std::uint32_t keysym, bool ownWindow = false) {
        stamp += 10;
        RawInput event = raw(kind, t0 + stamp * ms, code, stamp);
        event.keysym = keysym;
        event.position.reset();
        if (ownWindow)
            input->note(own(kind == R::keyDown ? OwnPress::Kind::keyDown : OwnPress::Kind::keyUp, event.host + 30 * ms,
                            code, stamp));
        recorder.handleKey(event);
    };
    key(R::keyDown, 38, 'a');
    key(R::keyUp, 38, 'a');
    key(R::keyDown, 65, ' ', true);  // Space on the recording panel
    key(R::keyUp, 65, ' ', true);
    key(R::keyDown, 37, 0xffe3);     // Ctrl
    key(R::keyDown, 133, 0xffeb);    // Super
    key(R::keyDown, 33, 'p');        // the pause hot key
    key(R::keyUp, 33, 'p');
    key(R::keyUp, 133, 0xffeb);
    key(R::keyDown, 39, 's');        // Ctrl+S: the user's shortcut
    key(R::keyUp, 39, 's');
    key(R::keyUp, 37, 0xffe3);
    key(R::keyDown, 36, 0xff0d, true);  // Return on the program's alert
    recorder.stop();

    std::vector<std::string> keys;
    for (const KeyEvent& event : temp.package.loadKeyEvents()) keys.push_back(event.combo());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "ctrl+s"}));
}

}  // namespace
}  // namespace qm
