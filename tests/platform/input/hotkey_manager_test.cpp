// The registration passes and the hand-over of presses, against a fake windowing system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "core/settings/app_settings.hpp"
#include "core/settings/user_defaults.hpp"
#include "platform/input/hotkey_manager.hpp"
#include "platform/input/hotkey_printing.hpp"

namespace qm {
namespace {

using namespace CarbonModifier;

// Holds claims like a display server: one holder per combination; some combinations are
// already held by "another program".
class FakeGrabber : public HotkeyGrabber {
public:
    struct State {
        bool available = true;
        std::vector<KeyCombo> heldElsewhere;
        std::map<std::uint32_t, KeyCombo> claims;
        std::vector<std::uint32_t> released;
        std::function<void(std::uint32_t)> press;
    };
    explicit FakeGrabber(State& s) : s_(s) {}
    bool available() const override { return s_.available; }
    GrabResult grab(std::uint32_t number, const KeyCombo& combo) override {
        if (!s_.available) return GrabResult::unavailable;
        for (const auto& held : s_.heldElsewhere)
            if (held == combo) return GrabResult::taken;
        for (const auto& [n, claimed] : s_.claims)
            if (claimed == combo) return GrabResult::taken;
        s_.claims[number] = combo;
        return GrabResult::grabbed;
    }
    void release(std::uint32_t number) override {
        s_.claims.erase(number);
        s_.released.push_back(number);
    }
    void setPressHandler(std::function<void(std::uint32_t)> handler) override { s_.press = std::move(handler); }

private:
    State& s_;
};

class HotkeyManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string folder = (std::filesystem::temp_directory_path() / "qm-hotkeys-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        dir = folder;
        file = dir / "settings.json";
        defaults = std::make_unique<UserDefaults>(file);
        const std::filesystem::path none = "/nonexistent";
        SettingsPaths paths{none, none, none, none, none};
        settings = std::make_unique<AppSettings>(*defaults, paths);
        manager = std::make_unique<HotkeyManager>(std::make_unique<FakeGrabber>(grabber), *defaults,
                                                  [this](std::function<void()> work) { queue.push_back(std::move(work)); });
    }
    void TearDown() override {
        manager.reset();
        std::filesystem::remove_all(dir);
    }
    std::vector<std::uint32_t> registeredNumbers() {
        std::vector<std::uint32_t> out;
        for (const auto& [n, action] : manager->actionsByID()) {
            EXPECT_EQ(HotkeyManager::hotkeyNumber(action), n);
            EXPECT_TRUE(grabber.claims.count(n)) << n;
            out.push_back(n);
        }
        EXPECT_EQ(out.size(), grabber.claims.size());
        return out;
    }
    void runQueue() {
        auto work = std::move(queue);
        queue.clear();
        for (auto& w : work) w();
    }

    std::filesystem::path dir;
    std::filesystem::path file;
    FakeGrabber::State grabber;
    std::vector<std::function<void()>> queue;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<HotkeyManager> manager;
};

TEST_F(HotkeyManagerTest, IdleAndFullSetsOfTheDefaultBindings) {
    manager->registerHotkeys(false);
    EXPECT_EQ(registeredNumbers(), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(grabber.claims[1], (KeyCombo{15, control | command}));
    EXPECT_EQ(grabber.claims[2], (KeyCombo{36, option | command}));

    manager->registerHotkeys(true);
    EXPECT_EQ(registeredNumbers(), (std::vector<std::uint32_t>{1, 2, 3, 5, 6}));
    // The second pass gave back the first pass's claims before making its own.
    EXPECT_EQ(grabber.released, (std::vector<std::uint32_t>{1, 2}));

    settings->setHotkey(KeyCombo{15, shift | command}, HotkeyAction::restart);
    manager->registerHotkeys(true);
    EXPECT_EQ(registeredNumbers(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    manager->registerHotkeys(false);
    EXPECT_EQ(registeredNumbers(), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(manager->conflicts().empty());
}

TEST_F(HotkeyManagerTest, ClearedOrUndecodableBindingsAreNeitherRegisteredNorMarked) {
    settings->setHotkey(std::nullopt, HotkeyAction::startStop);
    defaults->set(hotkeyStorageKey(HotkeyAction::flag), Json{{"keyCode", 3}});
    for (bool all : {false, true}) {
        manager->registerHotkeys(all);
        EXPECT_EQ(manager->actionsByID().count(1), 0u);
        EXPECT_EQ(manager->actionsByID().count(5), 0u);
        EXPECT_TRUE(manager->conflicts().empty());
    }
}

TEST_F(HotkeyManagerTest, RefusedCombinationsAreConflictsUntilTheNextPass) {
    grabber.heldElsewhere = {KeyCombo{35, control | command}, KeyCombo{36, option | command}};
    manager->registerHotkeys(false);
    EXPECT_EQ(manager->conflicts(), (std::set<HotkeyAction>{HotkeyAction::showPicker}));  // pauseResume not tried
    EXPECT_EQ(registeredNumbers(), std::vector<std::uint32_t>{1});
    manager->registerHotkeys(true);
    EXPECT_EQ(manager->conflicts(), (std::set<HotkeyAction>{HotkeyAction::showPicker, HotkeyAction::pauseResume}));
    grabber.heldElsewhere.clear();
    manager->registerHotkeys(true);
    EXPECT_TRUE(manager->conflicts().empty());
}

TEST_F(HotkeyManagerTest, OfTwoActionsWithOneCombinationOnlyTheLaterIsMarked) {
    settings->setHotkey(KeyCombo{15, control | command}, HotkeyAction::prompter);
    manager->registerHotkeys(true);
    EXPECT_EQ(manager->actionsByID().at(1), HotkeyAction::startStop);
    EXPECT_EQ(manager->conflicts(), (std::set<HotkeyAction>{HotkeyAction::prompter}));
}

TEST_F(HotkeyManagerTest, PressesRunOnTheMainQueueAfterTheHandlerReturns) {
    manager->registerHotkeys(true);
    std::vector<HotkeyAction> acted;
    grabber.press(1);  // no callback yet: dropped when its turn comes
    runQueue();
    manager->setOnAction([&](HotkeyAction a) { acted.push_back(a); });
    grabber.press(5);
    grabber.press(4);   // restart has no binding: unknown
    grabber.press(0);   // a failed read
    grabber.press(99);
    EXPECT_TRUE(acted.empty());  // nothing runs inside the handler
    EXPECT_EQ(queue.size(), 1u);
    runQueue();
    EXPECT_EQ(acted, std::vector<HotkeyAction>{HotkeyAction::flag});

    // A press queued before the callback was removed finds no callback when it runs.
    grabber.press(2);
    manager->setOnAction(nullptr);
    runQueue();
    EXPECT_EQ(acted.size(), 1u);
}

TEST_F(HotkeyManagerTest, WithoutADisplayEveryRegistrationIsRefusedQuietly) {
    grabber.available = false;
    manager->registerHotkeys(true);
    EXPECT_FALSE(manager->available());
    EXPECT_TRUE(manager->actionsByID().empty());
    EXPECT_EQ(manager->conflicts().size(), 5u);
}

}  // namespace
}  // namespace qm
