#include "app/shell/launch_switches.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qm {

namespace {

LaunchSwitches& processSwitches() {
    static LaunchSwitches switches{{}};
    return switches;
}

}  // namespace

LaunchSwitches::LaunchSwitches(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

const LaunchSwitches& LaunchSwitches::current() { return processSwitches(); }

void LaunchSwitches::setProcessArguments(std::vector<std::string> arguments) {
    processSwitches() = LaunchSwitches(std::move(arguments));
}

const std::vector<std::string_view>& LaunchSwitches::automationSwitches() {
    static const std::vector<std::string_view> switches{
        "--background",        "--export",       "--ai-zooms",  "--ai-chapters", "--render-ui", "--auto-record",
        "--check-own-capture", "--check-camera", "--check-mic", "--check-device", "--check-ai"};
    return switches;
}

bool LaunchSwitches::has(std::string_view name) const {
    return std::any_of(arguments_.begin(), arguments_.end(), [&](const std::string& a) { return a == name; });
}

std::optional<std::string> LaunchSwitches::valueAfter(std::string_view name) const {
    const auto it = std::find_if(arguments_.begin(), arguments_.end(), [&](const std::string& a) { return a == name; });
    if (it == arguments_.end() || it + 1 == arguments_.end()) return std::nullopt;
    return *(it + 1);
}

std::vector<std::string> LaunchSwitches::viewSwitches() const {
    std::vector<std::string> out;
    for (const char* name : {"--tab", "--sheet", "--seek"}) {
        const auto value = valueAfter(name);
        if (value && value->find_first_of("\r\n") == std::string::npos) {
            out.emplace_back(name);
            out.push_back(*value);
        }
    }
    if (selectCallout()) out.emplace_back("--select-callout");
    return out;
}

bool LaunchSwitches::isAutomationRun() const {
    for (const std::string& argument : arguments_) {
        for (std::string_view entry : automationSwitches()) {
            if (argument == entry) return true;
        }
    }
    return false;
}

std::optional<double> LaunchSwitches::seek() const {
    const std::optional<std::string> text = valueAfter("--seek");
    if (!text || text->empty()) return std::nullopt;
    // from_chars reads the C locale's form and never skips leading white space.
    double value = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace qm
