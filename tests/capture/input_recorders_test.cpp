// The input logs' rules without a display: fractions, wheel steps, buttons, cursor-image
// identifiers, key names and modifiers, the shortcut and password-field rules, clicked
// elements, and the take's bit rates and package names.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "capture/capture_controller.hpp"
#include "capture/cursor_image_cache.hpp"
#include "capture/cursor_recorder.hpp"
#include "capture/element_recorder.hpp"
#include "capture/key_recorder.hpp"
#include "capture/window_tracker.hpp"
#include "core/capture/capture_error.hpp"
#include "core/package/file_io.hpp"
#include "support/wait.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path path;
    TempFolder() {
        path = fs::temp_directory_path() /
               ("qm-input-test-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
};

TEST(CursorRecorderRules, FractionsOfTheRegion) {
    struct Case {
        Point2 at;
        Rect2 region;
        float x, y;
    };
    const Case cases[] = {
        {{100, 200}, {100, 200, 800, 600}, 0, 0},
        {{900, 800}, {100, 200, 800, 600}, 1, 1},
        {{90, 500}, {100, 200, 800, 600}, -0.0125f, 0.5f},
        {{105, 200}, {100, 200, 0, 0}, 5, 0},  // a zero-sized region divides by 1
    };
    for (const auto& c : cases) {
        const auto [x, y] = CursorRecorder::fractions(c.at, c.region);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
    }
}

TEST(CursorRecorderRules, WheelDeltasAndButtons) {
    EXPECT_EQ(CursorRecorder::scrollDelta(0.35), 3);
    EXPECT_EQ(CursorRecorder::scrollDelta(-2.5), -25);
    EXPECT_EQ(CursorRecorder::scrollDelta(5000), 32767);
    EXPECT_EQ(CursorRecorder::scrollDelta(-5000), -32768);
    EXPECT_EQ(CursorRecorder::storedButton(1), 0);
    EXPECT_EQ(CursorRecorder::storedButton(3), 1);
    EXPECT_EQ(CursorRecorder::storedButton(2), 2);
    EXPECT_EQ(CursorRecorder::storedButton(8), 2);
}

CursorImage solidCursor(std::uint32_t serial, int w, int h, int hx, int hy, std::uint32_t argb) {
    CursorImage image;
    image.serial = serial;
    image.width = w;
    image.height = h;
    image.hotspotX = hx;
    image.hotspotY = hy;
    image.argb.assign(static_cast<std::size_t>(w) * h, argb);
    return image;
}

TEST(CursorImageCache, IdentifiersFilesAndCatalog) {
    TempFolder temp;
    ProjectPackage package(temp.path / "take.qmproj");
    package.createDirectories();
    CursorImageCache cache(package);
    const auto arrow = solidCursor(11, 16, 16, 1, 1, 0xff000000);
    const auto beam = solidCursor(12, 8, 16, 4, 8, 0xffffffff);
    // The same image under a new serial (a new cursor object) keeps its identifier.
    const auto arrowAgain = solidCursor(13, 16, 16, 1, 1, 0xff000000);
    const auto arrowOtherHotspot = solidCursor(14, 16, 16, 2, 1, 0xff000000);
    EXPECT_EQ(cache.idFor(arrow), 0);
    EXPECT_EQ(cache.idFor(beam), 1);
    EXPECT_EQ(cache.idFor(arrow), 0);
    EXPECT_EQ(cache.idFor(arrowAgain), 0);
    EXPECT_EQ(cache.idFor(arrowOtherHotspot), 2);
    cache.waitForWrites();
    const CursorCatalog catalog = package.loadCursorCatalog();
    ASSERT_EQ(catalog.entries.size(), 3u);
    EXPECT_EQ(catalog.entries[1].file, "1.png");
    EXPECT_EQ(catalog.entries[1].hotspot, (Point2{4, 8}));
    EXPECT_EQ(catalog.entries[1].pointSize, (Size2{8, 16}));
    EXPECT_EQ(catalog.entries[1].pixelScale, 4);
    EXPECT_TRUE(fs::exists(package.cursorsURL() / "0.png"));
    EXPECT_TRUE(fs::exists(package.cursorsURL() / "2.png"));
    EXPECT_EQ(CursorImageCache::fingerprint(arrow), CursorImageCache::fingerprint(arrowAgain));
    EXPECT_EQ(CursorImageCache::renderScaled(beam).size(), 32u * 64u * 4u);
    // An empty image has an identifier and an entry but no file.
    EXPECT_EQ(cache.idFor(solidCursor(15, 0, 0, 0, 0, 0)), 3);
    cache.waitForWrites();
    EXPECT_FALSE(fs::exists(package.cursorsURL() / "3.png"));
}

TEST(KeyRecorderRules, NamesCodesAndModifiers) {
    struct Case {
        std::uint32_t keysym;
        std::set<std::uint32_t> held;
        std::string key;
        std::int64_t code;
        std::vector<std::string> mods;
    };
    const std::uint32_t shiftL = 0xffe1, controlR = 0xffe4, altL = 0xffe9, superL = 0xffeb;
    const Case cases[] = {
        {'h', {shiftL}, "h", 4, {"shift"}},
        {'4', {controlR, shiftL, superL}, "4", 21, {"cmd", "shift", "ctrl"}},
        {'e', {altL}, "e", 14, {"alt"}},
        {0xff0d, {}, "return", 36, {}},
        {0xffc2, {}, "f5", 96, {}},
        {0xffb7, {}, "7", 89, {}},   // a keypad digit: its stored code, named by its character
        {0x01000416, {}, "Ж", 256 + 79, {}},
        {0xff61, {}, "?", 256 + 79, {}},   // Print: no character
    };
    for (const auto& c : cases) {
        const KeyEvent event = KeyRecorder::keyEvent(1.5, c.keysym, 79, c.held, false);
        EXPECT_EQ(event.key, c.key) << c.keysym;
        EXPECT_EQ(event.code, c.code) << c.keysym;
        EXPECT_EQ(event.mods, c.mods) << c.keysym;
    }
    EXPECT_TRUE(KeyRecorder::isModifier(shiftL));
    EXPECT_TRUE(KeyRecorder::isModifier(superL));
    EXPECT_FALSE(KeyRecorder::isModifier('a'));
}

class FakeAccessibility final : public Accessibility {
public:
    std::optional<bool> secure = false;
    std::function<std::unique_ptr<AccessibleElement>(Point2)> at;
    std::unique_ptr<AccessibleElement> elementAtPoint(Point2 p) override { return at ? at(p) : nullptr; }
    std::optional<bool> focusIsSecure() override { return secure; }
};

// Presses keys through a recorder whose clock runs, and answers the log.
std::vector<KeyEvent> typeInto(bool onlyShortcuts, std::shared_ptr<Accessibility> a11y, bool pauseFirst = false) {
    TempFolder temp;
    ProjectPackage package(temp.path / "take.qmproj");
    package.createDirectories();
    auto clock = std::make_shared<RecordingClock>();
    const HostTime t0 = hostClockNow();
    clock->startAt(t0);
    if (pauseFirst) clock->pauseAt(t0 + 1);
    KeyRecorder recorder(package, clock, onlyShortcuts, std::move(a11y));
    HostTime host = t0 + 1000;
    auto key = [&](RawInput::Kind kind, std::uint32_t code, std::uint32_t keysym) {
        recorder.handleKey(RawInput{kind, host += 1000, code, keysym, std::nullopt});
    };
    auto tap = [&](std::uint32_t code, std::uint32_t keysym) {
        key(RawInput::Kind::keyDown, code, keysym);
        key(RawInput::Kind::keyUp, code, keysym);
    };
    key(RawInput::Kind::keyDown, 37, 0xffe3);  // Control
    tap(39, 's');
    key(RawInput::Kind::keyUp, 37, 0xffe3);
    tap(38, 'a');
    key(RawInput::Kind::keyDown, 56, 'b');
    key(RawInput::Kind::keyDown, 56, 'b');  // held: an automatic repeat
    key(RawInput::Kind::keyUp, 56, 'b');
    key(RawInput::Kind::keyDown, 50, 0xffe1);  // Shift alone logs nothing
    recorder.stop();
    return package.loadKeyEvents();
}

TEST(KeyRecorderRules, WhatReachesTheLog) {
    auto plain = std::make_shared<FakeAccessibility>();
    auto password = std::make_shared<FakeAccessibility>();
    password->secure = true;
    auto unknown = std::make_shared<FakeAccessibility>();
    unknown->secure = std::nullopt;
    struct Case {
        const char* name;
        bool onlyShortcuts;
        std::shared_ptr<Accessibility> a11y;
        bool paused;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"all keys", false, plain, false, {"s", "a", "b", "b"}},
        {"shortcuts only", true, plain, false, {"s"}},
        {"password field focused", false, password, false, {}},
        {"no accessibility bus: shortcuts only", false, nullptr, false, {"s"}},
        {"focus unknown: shortcuts only", false, unknown, false, {"s"}},
        {"paused", false, plain, true, {}},
    };
    for (const auto& c : cases) {
        const auto events = typeInto(c.onlyShortcuts, c.a11y, c.paused);
        std::vector<std::string> keys;
        for (const auto& e : events) keys.push_back(e.key);
        EXPECT_EQ(keys, c.keys) << c.name;
        if (!events.empty()) {
            EXPECT_EQ(events[0].mods, std::vector<std::string>{"ctrl"}) << c.name;
        }
        if (events.size() == 4) {
            EXPECT_FALSE(events[2].repeat);
            EXPECT_TRUE(events[3].repeat);
        }
    }
}

struct FakeElement final : AccessibleElement {
    std::string roleName;
    std::map<std::string, std::string, std::less<>> texts;
    std::optional<Rect2> rect;
    std::shared_ptr<FakeElement> parentElement;
    int* parentReads = nullptr;

    std::string role() const override { return roleName; }
    std::optional<std::string> stringAttribute(std::string_view name) const override {
        auto it = texts.find(name);
        if (it == texts.end()) return std::nullopt;
        return it->second;
    }
    std::unique_ptr<AccessibleElement> parent() const override {
        if (!parentElement) return nullptr;
        return std::make_unique<FakeElement>(*parentElement);
    }
    std::optional<Rect2> frame() const override { return rect; }
};

std::shared_ptr<FakeElement> element(std::string role, std::optional<Rect2> rect = Rect2{150, 250, 80, 30},
                                     std::shared_ptr<FakeElement> parent = nullptr,
                                     std::map<std::string, std::string, std::less<>> texts = {}) {
    auto e = std::make_shared<FakeElement>();
    e->roleName = std::move(role);
    e->rect = rect;
    e->parentElement = std::move(parent);
    e->texts = std::move(texts);
    return e;
}

TEST(ElementLookup, ClimbFilterAndLabel) {
    const Rect2 region{100, 200, 800, 600};
    auto window = element("AXWindow", Rect2{100, 200, 800, 600});
    auto button = element("AXButton", Rect2{150, 250, 80, 30}, window, {{"AXTitle", "  Save  "}});
    auto textInButton = element("AXStaticText", Rect2{160, 255, 40, 20}, button, {{"AXValue", "Save"}});
    auto cell = element("AXCell", Rect2{150, 250, 80, 30}, window);
    auto textInCell = element("AXStaticText", Rect2{160, 255, 40, 20}, cell, {{"AXValue", "Row 1"}});
    auto field = element("AXTextField", Rect2{150, 250, 200, 30}, window,
                         {{"AXValue", "typed secret"}, {"AXPlaceholderValue", "Search"}});
    const std::string sixty(60, 'x');
    const std::string sixtyOne(61, 'x');
    struct Case {
        const char* name;
        std::shared_ptr<FakeElement> hit;
        std::optional<std::string> role;  // none: no hit
        std::optional<std::string> label;
    };
    const Case cases[] = {
        {"button", button, "AXButton", "Save"},
        {"text in a button climbs to it", textInButton, "AXButton", "Save"},
        {"text in a cell", textInCell, "AXCell", "Row 1"},
        {"a window is no hit", window, std::nullopt, std::nullopt},
        {"a text field never gives its contents", field, "AXTextField", "Search"},
        {"95% of the width", element("AXButton", Rect2{100, 250, 760, 30}), std::nullopt, std::nullopt},
        {"0.30 of the area", element("AXButton", Rect2{100, 250, 480, 300}), std::nullopt, std::nullopt},
        {"partly left of the area", element("AXButton", Rect2{60, 250, 80, 30}), "AXButton", std::nullopt},
        {"entirely left of the area", element("AXButton", Rect2{20, 250, 80, 30}), std::nullopt, std::nullopt},
        {"too small", element("AXButton", Rect2{150, 250, 2, 30}), std::nullopt, std::nullopt},
        {"no frame", element("AXButton", std::nullopt), std::nullopt, std::nullopt},
        {"label of 60", element("AXButton", Rect2{150, 250, 80, 30}, nullptr, {{"AXTitle", sixty}}), "AXButton", sixty},
        {"label of 61", element("AXButton", Rect2{150, 250, 80, 30}, nullptr, {{"AXTitle", sixtyOne}}), "AXButton",
         std::string(59, 'x') + "…"},
        {"description when no title", element("AXButton", Rect2{150, 250, 80, 30}, nullptr, {{"AXTitle", " "}, {"AXDescription", "Close"}}),
         "AXButton", "Close"},
    };
    for (const auto& c : cases) {
        const auto hit = lookupElement(std::make_unique<FakeElement>(*c.hit), 2.0, region);
        ASSERT_EQ(hit.has_value(), c.role.has_value()) << c.name;
        if (!hit) continue;
        EXPECT_EQ(hit->role, *c.role) << c.name;
        EXPECT_EQ(hit->label, c.label) << c.name;
        EXPECT_DOUBLE_EQ(hit->t, 2.0);
    }
    const auto partly = lookupElement(std::make_unique<FakeElement>(*element("AXButton", Rect2{60, 250, 80, 30})), 0, region);
    ASSERT_TRUE(partly);
    EXPECT_DOUBLE_EQ(partly->rect.x, -0.05);
    EXPECT_DOUBLE_EQ(partly->rect.width, 0.1);
}

TEST(ElementRecorder, WritesQueuedClicksBeforeClosing) {
    TempFolder temp;
    auto a11y = std::make_shared<FakeAccessibility>();
    a11y->at = [](Point2) { return std::make_unique<FakeElement>(*element("AXButton")); };
    const auto url = temp.path / "elements.ndjson";
    ElementRecorder recorder(url, a11y);
    recorder.record({160, 260}, 1.0, Rect2{100, 200, 800, 600});
    recorder.record({160, 260}, 1.2, Rect2{100, 200, 800, 600});
    recorder.close();
    recorder.record({160, 260}, 1.4, Rect2{100, 200, 800, 600});
    const auto hits = ElementLogCodec::load(url);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_DOUBLE_EQ(hits[1].t, 1.2);
}

TEST(WindowTracker, FollowsTheWindowAndKeepsTheLastFrameWhenItGoes) {
    std::optional<Rect2> answer = Rect2{300, 200, 640, 480};
    WindowTracker tracker(7, Rect2{100, 200, 800, 600}, [&answer](std::uint32_t id) {
        EXPECT_EQ(id, 7u);
        return answer;
    });
    EXPECT_EQ(tracker.frame(), (Rect2{100, 200, 800, 600}));
    tracker.poll();
    EXPECT_EQ(tracker.frame(), (Rect2{300, 200, 640, 480}));
    answer.reset();  // the window closed
    tracker.poll();
    EXPECT_EQ(tracker.frame(), (Rect2{300, 200, 640, 480}));
}

TEST(CaptureControllerRules, BitRates) {
    EXPECT_EQ(CaptureController::screenBitRate(60, 1920, 1080, CaptureCodec::h264), 17'418'240);
    EXPECT_EQ(CaptureController::screenBitRate(60, 1920, 1080, CaptureCodec::hevc), 11'197'440);
    EXPECT_EQ(CaptureController::screenBitRate(30, 200, 100, CaptureCodec::h264), 4'000'000);
    EXPECT_EQ(CaptureController::screenBitRate(120, 7680, 4320, CaptureCodec::h264), 240'000'000);
    EXPECT_EQ(CaptureController::cameraBitRate(1280, 720), 3'456'000);
    EXPECT_EQ(CaptureController::cameraBitRate(640, 480), 2'000'000);
}

CaptureEnvironment quietEnvironment(const fs::path& folder, std::vector<fs::path>* trashed = nullptr) {
    CaptureEnvironment env;
    env.settings.projectsFolder = [folder] { return folder.string(); };
    env.trash = [trashed](const fs::path& p) {
        if (trashed) trashed->push_back(p);
    };
    return env;
}

TEST(CaptureControllerRules, TakesInTheSameSecondGetTheirOwnPackages) {
    TempFolder temp;
    std::vector<std::unique_ptr<CaptureController>> takes;
    std::set<fs::path> folders;
    for (int i = 0; i < 3; ++i) {
        takes.push_back(std::make_unique<CaptureController>(CaptureRequest{}, nullptr, nullptr,
                                                            quietEnvironment(temp.path / "Projects")));
        folders.insert(takes.back()->package().url);
        EXPECT_TRUE(fs::is_directory(takes.back()->package().recordingURL()));
        EXPECT_EQ(takes.back()->package().url.stem().string(), takes.back()->projectName());
    }
    // Within one second all three could share a name; each has its own folder all the same.
    EXPECT_EQ(folders.size(), 3u);
}

TEST(CaptureControllerRules, StopAndCancelAreOneShot) {
    TempFolder temp;
    std::vector<fs::path> trashed;
    CaptureController take(CaptureRequest{}, nullptr, nullptr, quietEnvironment(temp.path, &trashed));
    // A start that fails before anything is made (no screen) is undone by cancel.
    EXPECT_THROW(take.start(), CaptureError);
    take.cancel();
    EXPECT_EQ(trashed.size(), 1u);
    EXPECT_FALSE(take.stop());
    take.cancel();
    EXPECT_EQ(trashed.size(), 1u);
}

TEST(CaptureControllerRules, ProjectNames) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    local.tm_isdst = -1;
    EXPECT_EQ(CaptureController::projectNameFor(std::mktime(&local)), "Recording 2026-03-04 at 09.05.07");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// A pointer whose place the stream brings only late: none until it has been asked `after`
// more times than when the test said so.
class LatePointer final : public PointerReader {
public:
    std::optional<Point2> position() override {
        const int call = ++calls;
        return call > knownFrom.load() ? std::optional<Point2>(Point2{50, 25}) : std::nullopt;
    }
    std::atomic<int> calls{0};
    std::atomic<int> knownFrom{1 << 30};
};

// A take's cursor recorder over a LatePointer, its package in a folder of its own.
struct LatePointerTake {
    explicit LatePointerTake(int knownFrom) {
        package.createDirectories();
        CursorInputs inputs;
        auto late = std::make_unique<LatePointer>();
        late->knownFrom = knownFrom;
        pointer = late.get();
        inputs.pointer = std::move(late);
        recorder = std::make_unique<CursorRecorder>(package, clock, nullptr, [] { return Rect2{0, 0, 200, 100}; },
                                                    std::move(inputs));
    }
    TempFolder temp;
    ProjectPackage package{temp.path / "take.qmproj"};
    std::shared_ptr<RecordingClock> clock = std::make_shared<RecordingClock>();
    LatePointer* pointer = nullptr;
    std::unique_ptr<CursorRecorder> recorder;
};

// A stream slow to bring the pointer's place (a busy machine, a short take) still leaves the
// take's log with it: the recorder waits for it when it stops and logs it at the take's end.
TEST(CursorRecorder, APointerPlaceThatComesOnlyAfterTheTakeIsStillLogged) {
    LatePointerTake take(1 << 30);
    take.clock->startAt(hostClockNow());
    take.recorder->start();
    ASSERT_TRUE(test::waitFor([&] { return take.pointer->calls.load() >= 3; })) << "the recorder never asked";
    const double end = take.clock->elapsed();
    take.clock->stop();  // as a take stops: its length measured first, then its recorders stopped
    take.pointer->knownFrom = take.pointer->calls.load() + 3;
    take.recorder->stop();
    const auto events = take.package.loadCursorLog().events;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CursorEvent::Kind::move);
    EXPECT_FLOAT_EQ(events[0].x, 0.25f);
    EXPECT_FLOAT_EQ(events[0].y, 0.25f);
    EXPECT_GT(events[0].t, 0.0);
    EXPECT_LE(events[0].t, end + 1e-6) << "no later than the take's end";
}

// A click handed over late (a busy machine) may come after the first tick that saw the pointer:
// the pointer's path still has the click's place at the click, as the editor's zooms and the
// cursor it draws expect.
TEST(CursorRecorder, ThePathHasThePlaceOfAClickHandedOverAfterItsFirstTick) {
    LatePointerTake take(0);  // at (50, 25) from the first look
    const HostTime start = hostClockNow() - 2 * nanosPerSecond;  // two seconds into the take
    take.clock->startAt(start);
    take.recorder->start();
    ASSERT_TRUE(test::waitFor([&] { return take.pointer->calls.load() >= 2; })) << "the recorder never looked";
    RawInput press;
    press.kind = RawInput::Kind::buttonDown;
    press.host = start + nanosFromSeconds(1.0);
    press.detail = 1;
    press.position = Point2{100, 50};
    take.recorder->handleButton(press);
    take.clock->stop();
    take.recorder->stop();
    const auto events = take.package.loadCursorLog().events;
    const CursorEvent* down = nullptr;
    const CursorEvent* path = nullptr;
    for (const CursorEvent& e : events) {
        if (e.kind == CursorEvent::Kind::down) down = &e;
        if (e.kind == CursorEvent::Kind::move && e.t <= 1.0 + 1e-9) path = &e;
    }
    ASSERT_NE(down, nullptr);
    EXPECT_NEAR(down->t, 1.0, 1e-6);
    ASSERT_NE(path, nullptr) << "no place on the path at the click";
    EXPECT_FLOAT_EQ(path->x, 0.5f);
    EXPECT_FLOAT_EQ(path->y, 0.5f);
    EXPECT_FLOAT_EQ(events.back().x, 0.25f) << "then the place the ticks saw";
}

// Presses and releases are logged by the time they were made: before the take, while it is
// paused and after its end they are left out; the pause's time is taken out of the others.
TEST(CursorRecorder, InputWhilePausedIsLeftOut) {
    TempFolder temp;
    ProjectPackage package(temp.path / "take.qmproj");
    package.createDirectories();
    auto clock = std::make_shared<RecordingClock>();
    CursorRecorder recorder(package, clock, nullptr, [] { return Rect2{0, 0, 200, 100}; }, CursorInputs{});
    const HostTime start = 500 * nanosPerSecond;
    const auto press = [&](double at, bool down, Point2 where) {
        RawInput input;
        input.kind = down ? RawInput::Kind::buttonDown : RawInput::Kind::buttonUp;
        input.host = start + nanosFromSeconds(at);
        input.detail = 1;
        input.position = where;
        recorder.handleButton(input);
    };
    clock->startAt(start);
    press(-0.5, true, {10, 10});  // before the take
    press(1.0, true, {100, 50});
    press(1.1, false, {100, 50});
    clock->pauseAt(start + nanosFromSeconds(2.0));
    press(2.5, true, {20, 20});  // while paused
    press(2.6, false, {20, 20});
    clock->resumeAt(start + nanosFromSeconds(3.0));
    press(3.5, true, {50, 25});
    clock->stop();
    press(4.0, false, {50, 25});  // after the end
    recorder.stop();
    const auto events = package.loadCursorLog().events;
    struct Seen {
        CursorEvent::Kind kind;
        double t;
        float x;
    };
    const Seen expected[] = {{CursorEvent::Kind::down, 1.0, 0.5f}, {CursorEvent::Kind::up, 1.1, 0.5f},
                             {CursorEvent::Kind::down, 2.5, 0.25f}};
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, expected[i].kind) << i;
        EXPECT_NEAR(events[i].t, expected[i].t, 1e-6) << i;
        EXPECT_FLOAT_EQ(events[i].x, expected[i].x) << i;
    }
}

}  // namespace
}  // namespace qm
