#include "platform/input/hotkey_manager.hpp"

#include <stdexcept>

#include "core/model/log.hpp"
#include "core/settings/user_defaults.hpp"

namespace qm {
namespace {

HotkeyManager::MainQueue& sharedMainQueue() {
    static HotkeyManager::MainQueue queue;
    return queue;
}

const UserDefaults*& sharedDefaults() {
    static const UserDefaults* defaults = nullptr;
    return defaults;
}

std::function<std::unique_ptr<HotkeyGrabber>()>& sharedGrabberMaker() {
    static std::function<std::unique_ptr<HotkeyGrabber>()> make;
    return make;
}

}  // namespace

HotkeyManager::HotkeyManager(std::unique_ptr<HotkeyGrabber> grabber, const UserDefaults& defaults, MainQueue mainQueue)
    : grabber_(std::move(grabber)),
      defaults_(defaults),
      mainQueue_(std::move(mainQueue)),
      onAction_(std::make_shared<std::function<void(HotkeyAction)>>()) {
    grabber_->setPressHandler([this](std::uint32_t number) { handleHotkeyEvent(number); });
}

HotkeyManager::~HotkeyManager() {
    // Stop the grabber's thread before the members it calls into go away.
    grabber_.reset();
}

void HotkeyManager::setSharedMainQueue(MainQueue mainQueue) { sharedMainQueue() = std::move(mainQueue); }

void HotkeyManager::setSharedDefaults(const UserDefaults& defaults) { sharedDefaults() = &defaults; }

void HotkeyManager::setSharedGrabber(std::function<std::unique_ptr<HotkeyGrabber>()> make) {
    sharedGrabberMaker() = std::move(make);
}

HotkeyManager& HotkeyManager::shared() {
    if (!sharedDefaults()) throw std::logic_error("The hot keys need the settings that hold their bindings.");
    static HotkeyManager manager(sharedGrabberMaker() ? sharedGrabberMaker()() : makeX11HotkeyGrabber(),
                                 *sharedDefaults(), [](std::function<void()> work) {
        if (sharedMainQueue())
            sharedMainQueue()(std::move(work));
        else
            logWarning("hotkeys", "A hot key was pressed before the application could take it.");
    });
    return manager;
}

std::uint32_t HotkeyManager::hotkeyNumber(HotkeyAction action) {
    const auto cases = allCases<HotkeyAction>();
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (cases[i] == action) return static_cast<std::uint32_t>(i + 1);
    return 0;
}

void HotkeyManager::setOnAction(std::function<void(HotkeyAction)> onAction) { *onAction_ = std::move(onAction); }

std::map<std::uint32_t, HotkeyAction> HotkeyManager::actionsByID() const {
    std::lock_guard lock(mutex_);
    return actionsByID_;
}

void HotkeyManager::registerHotkeys(bool all) {
    std::map<std::uint32_t, HotkeyAction> previous;
    {
        std::lock_guard lock(mutex_);
        previous.swap(actionsByID_);
    }
    for (const auto& [number, action] : previous) grabber_->release(number);
    conflicts_.clear();

    for (HotkeyAction action : allCases<HotkeyAction>()) {
        if (!all && action != HotkeyAction::startStop && action != HotkeyAction::showPicker) continue;
        const auto combo = storedHotkey(defaults_, action);
        if (!combo) continue;
        const std::uint32_t number = hotkeyNumber(action);
        if (grabber_->grab(number, *combo) == GrabResult::grabbed) {
            std::lock_guard lock(mutex_);
            actionsByID_[number] = action;
        } else {
            conflicts_.insert(action);
        }
    }
    if (onRegistered_) onRegistered_(registeredCombos());
}

std::vector<KeyCombo> HotkeyManager::registeredCombos() const {
    std::vector<KeyCombo> combos;
    for (const auto& [number, action] : actionsByID())
        if (const auto combo = storedHotkey(defaults_, action)) combos.push_back(*combo);
    return combos;
}

void HotkeyManager::handleHotkeyEvent(std::uint32_t number) {
    HotkeyAction action;
    {
        std::lock_guard lock(mutex_);
        auto it = actionsByID_.find(number);
        if (it == actionsByID_.end()) return;
        action = it->second;
    }
    mainQueue_([callback = onAction_, action] {
        if (*callback) (*callback)(action);
    });
}

}  // namespace qm
