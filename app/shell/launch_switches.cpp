#include "app/shell/launch_switches.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "cli/programs.hpp"

namespace qm {

namespace {

LaunchSwitches& processSwitches() {
    static LaunchSwitches switches{{}};
    return switches;
}

}  // namespace

LaunchSwitches::LaunchSwitches(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)), line_(cli::read(cli::quillmereProgram(), arguments_).line) {}

LaunchSwitches LaunchSwitches::handedOver(const std::vector<std::string>& switches) {
    std::vector<std::string> arguments{"quillmere"};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    return LaunchSwitches(std::move(arguments));
}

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
    return line_ && name.starts_with("--") && line_->has(name.substr(2));
}

std::optional<std::string> LaunchSwitches::valueAfter(std::string_view name) const {
    if (!line_ || !name.starts_with("--")) return std::nullopt;
    return line_->value(name.substr(2));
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
    return std::any_of(automationSwitches().begin(), automationSwitches().end(),
                       [this](std::string_view entry) { return has(entry); });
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
