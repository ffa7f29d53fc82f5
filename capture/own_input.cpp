#include "capture/own_input.hpp"
#include "core/package/key_log.hpp"

#include <algorithm>
#include <string>

namespace qm {

namespace {

constexpr std::int64_t keptNanos = 60'000'000'000;  // presses older than this explain nothing

std::optional<OwnPress::Kind> ownKindOf(const RawInput& input) {
    const bool wheel = input.detail >= 4 && input.detail <= 7;
    switch (input.kind) {
    case RawInput::Kind::buttonDown: return wheel ? OwnPress::Kind::wheel : OwnPress::Kind::buttonDown;
    case RawInput::Kind::buttonUp:
        if (wheel) return std::nullopt;
        return OwnPress::Kind::buttonUp;
    case RawInput::Kind::keyDown: return OwnPress::Kind::keyDown;
    case RawInput::Kind::keyUp: return OwnPress::Kind::keyUp;
    }
    return std::nullopt;
}

bool sameEvent(const OwnPress& press, const RawInput& input) {
    if (press.windowTime && input.windowTime) {
        // Both stamps come from the display server's clock; a wheel step the toolkit turns into
        // a scroll may carry the stamp of the motion beside it.
        const auto apart = static_cast<std::int32_t>(*press.windowTime - *input.windowTime);
        const std::int32_t within = press.kind == OwnPress::Kind::wheel ? 5 : 1;
        return apart >= -within && apart <= within;
    }
    return press.host >= input.host - OwnInput::earlyNanos && press.host <= input.host + OwnInput::lateNanos;
}

bool sameKey(const OwnPress& press, const RawInput& input) {
    switch (press.kind) {
    case OwnPress::Kind::buttonDown:
    case OwnPress::Kind::buttonUp: return press.detail == input.detail;
    case OwnPress::Kind::wheel: return true;
    case OwnPress::Kind::keyDown:
    case OwnPress::Kind::keyUp: return press.detail == 0 || press.detail == input.detail;
    }
    return false;
}

// The stored modifier names a hot key's combination holds (Ctrl is the command modifier, Super
// the control one), in the order the key log stores them.
std::vector<std::string> storedModifiers(std::uint32_t carbon) {
    std::vector<std::string> mods;
    if (carbon & CarbonModifier::control) mods.push_back("cmd");
    if (carbon & CarbonModifier::shift) mods.push_back("shift");
    if (carbon & CarbonModifier::option) mods.push_back("alt");
    if (carbon & CarbonModifier::command) mods.push_back("ctrl");
    return mods;
}

}  // namespace

void OwnInput::attach() {
    std::lock_guard guard(lock_);
    attached_ = true;
}

void OwnInput::detach() {
    std::lock_guard guard(lock_);
    attached_ = false;
}

bool OwnInput::attached() const {
    std::lock_guard guard(lock_);
    return attached_;
}

void OwnInput::noteAlive(std::int64_t host) {
    std::lock_guard guard(lock_);
    alive_ = std::max(alive_, host);
}

void OwnInput::note(const OwnPress& press) {
    std::lock_guard guard(lock_);
    while (!presses_.empty() && presses_.front().press.host < press.host - keptNanos) presses_.pop_front();
    presses_.push_back({press, false});
}

void OwnInput::setHotkeys(std::vector<KeyCombo> combos) {
    std::lock_guard guard(lock_);
    hotkeys_ = std::move(combos);
}

bool OwnInput::decidable(std::int64_t host, std::int64_t now) const {
    std::lock_guard guard(lock_);
    return !attached_ || alive_ >= host + settleNanos || now - host >= longestWaitNanos;
}

bool OwnInput::claim(const RawInput& input) {
    const auto kind = ownKindOf(input);
    if (!kind) return false;
    std::lock_guard guard(lock_);
    for (Noted& noted : presses_) {
        if (noted.claimed || noted.press.kind != *kind) continue;
        if (!sameKey(noted.press, input) || !sameEvent(noted.press, input)) continue;
        noted.claimed = true;
        return true;
    }
    return false;
}

bool OwnInput::isHotkey(const KeyEvent& event) const {
    std::lock_guard guard(lock_);
    return std::any_of(hotkeys_.begin(), hotkeys_.end(), [&](const KeyCombo& combo) {
        return static_cast<std::int64_t>(combo.keyCode) == event.code && storedModifiers(combo.carbonModifiers) == event.mods;
    });
}

std::shared_ptr<OwnInput> processOwnInput() {
    static const auto own = std::make_shared<OwnInput>();
    return own;
}

}  // namespace qm
