#include "capture/key_recorder.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "core/package/file_io.hpp"
#include "core/settings/hotkey.hpp"
#include "platform/input/x11_keysyms.hpp"
#include "core/package/key_log.hpp"

namespace qm {

namespace {

enum : std::uint32_t {
    shiftL = 0xffe1, shiftR = 0xffe2, controlL = 0xffe3, controlR = 0xffe4, capsLock = 0xffe5, shiftLock = 0xffe6,
    metaL = 0xffe7, metaR = 0xffe8, altL = 0xffe9, altR = 0xffea, superL = 0xffeb, superR = 0xffec, hyperL = 0xffed,
    hyperR = 0xffee, level3Shift = 0xfe03, modeSwitch = 0xff7e, numLock = 0xff7f,
};

std::optional<std::uint32_t> storedCodeForKeysym(std::uint32_t keysym) {
    for (std::uint32_t code = 0; code < 128; ++code)
        if (keysymForKeyCode(code) == keysym) return code;
    return std::nullopt;
}

std::string utf8(std::uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The character a keysym stands for, when it is a printable one.
std::optional<std::string> keysymCharacter(std::uint32_t keysym) {
    if ((keysym >= 0x21 && keysym <= 0x7e) || (keysym >= 0xa1 && keysym <= 0xff)) return utf8(keysym);
    if (keysym >= 0x01000100 && keysym <= 0x0110ffff) return utf8(keysym - 0x01000000);
    if (keysym >= 0xffb0 && keysym <= 0xffb9) return utf8('0' + (keysym - 0xffb0));  // keypad digits
    return std::nullopt;
}

}  // namespace

bool KeyRecorder::isModifier(std::uint32_t keysym) {
    return (keysym >= shiftL && keysym <= hyperR) || keysym == level3Shift || keysym == modeSwitch || keysym == numLock;
}

KeyEvent KeyRecorder::keyEvent(double t, std::uint32_t keysym, std::uint32_t xKeycode,
                               const std::set<std::uint32_t>& held, bool repeat) {
    KeyEvent event;
    event.t = t;
    event.repeat = repeat;
    auto holds = [&held](std::uint32_t a, std::uint32_t b) { return held.count(a) || held.count(b); };
    if (holds(superL, superR)) event.mods.push_back("cmd");
    if (holds(shiftL, shiftR)) event.mods.push_back("shift");
    if (holds(altL, altR) || holds(metaL, metaR)) event.mods.push_back("alt");
    if (holds(controlL, controlR)) event.mods.push_back("ctrl");
    const auto code = storedCodeForKeysym(keysym);
    event.code = code ? static_cast<std::int64_t>(*code) : 256 + static_cast<std::int64_t>(xKeycode);
    if (code) {
        for (const auto& [c, name] : namedKeyCodes())
            if (c == *code) event.key = std::string(name);
        if (event.key.empty())
            for (const auto& [c, character] : characterKeyCodes())
                if (c == *code) event.key = std::string(character);
    }
    if (event.key.empty()) event.key = keysymCharacter(keysym).value_or("?");
    return event;
}

KeyRecorder::KeyRecorder(const ProjectPackage& package, std::shared_ptr<RecordingClock> clock, bool onlyShortcuts,
                         std::shared_ptr<Accessibility> accessibility)
    : clock_(std::move(clock)), accessibility_(std::move(accessibility)), onlyShortcuts_(onlyShortcuts || !accessibility_) {
    const auto url = package.keyLogURL();
    fd_ = ::open(url.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw FileError("Cannot create the key log \"" + url.string() + "\": " + systemErrorText(errno));
}

KeyRecorder::~KeyRecorder() { stop(); }

void KeyRecorder::start(std::function<std::unique_ptr<RawInputMonitor>(RawInputHandler)> open) {
    if (monitor_ || fd_ < 0) return;
    if (!open) open = [](RawInputHandler handler) { return openX11RawInput(std::move(handler)); };
    monitor_ = open([this](const RawInput& input) { handleKey(input); });
    if (own_ && !settler_.joinable()) settler_ = std::thread([this] { settleLoop(); });
}

void KeyRecorder::stop() {
    monitor_.reset();
    {
        std::lock_guard guard(lock_);
        settleStop_ = true;
    }
    settleWake_.notify_all();
    if (settler_.joinable()) settler_.join();
    std::lock_guard guard(lock_);
    settleHeld(true);
    if (fd_ < 0) return;
    ::fsync(fd_);
    ::close(fd_);
    fd_ = -1;
}

void KeyRecorder::handleKey(const RawInput& input) {
    std::lock_guard guard(lock_);
    if (input.kind == RawInput::Kind::keyUp) {
        heldKeys_.erase(input.detail);
        heldModifiers_.erase(input.keysym);
        return;
    }
    if (input.kind != RawInput::Kind::keyDown) return;
    const bool repeat = !heldKeys_.insert(input.detail).second;
    if (isModifier(input.keysym)) {
        heldModifiers_.insert(input.keysym);
        return;
    }
    if (fd_ < 0) return;
    // A password field logs nothing; a focus that cannot be told logs shortcuts only.
    const std::optional<bool> secure = accessibility_ ? accessibility_->focusIsSecure() : std::nullopt;
    if (secure.value_or(false)) return;
    const auto media = clock_->mediaTimeForHostTime(input.host);
    if (!media) return;
    const KeyEvent event = keyEvent(secondsFromNanos(*media), input.keysym, input.detail, heldModifiers_, repeat);
    if ((onlyShortcuts_ || !secure) && !event.hasCommandModifier()) return;
    // The program's own hot keys went to the program, whatever window had the focus.
    if (own_ && own_->isHotkey(event)) return;
    auto line = KeyLogCodec::encodeLine(event);
    if (!line) return;
    held_.hold(input, std::move(*line));
    settleHeld(false);
}

void KeyRecorder::settleHeld(bool all) {
    held_.settle(
        own_.get(), hostClockNow(), all,
        [this](const std::string& line) {
            if (fd_ >= 0) [[maybe_unused]] auto written = ::write(fd_, line.data(), line.size());
        },
        [](const std::string&) {});
}

void KeyRecorder::settleLoop() {
    std::unique_lock guard(lock_);
    while (!settleStop_) {
        settleWake_.wait_for(guard, std::chrono::milliseconds(100), [this] { return settleStop_; });
        settleHeld(false);
    }
}

}  // namespace qm
